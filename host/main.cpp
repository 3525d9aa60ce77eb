/*
 * Copies the arguments before RunHost, because QApplication removes the options it recognises from
 * argv.
 */
#include "CommandLineArguments.h"
#include "HostMain.h"

int main(int argc, char** argv)
{
    auto arguments = vetrano::host::entrypointArgumentsFromArgv(argc, argv);
    return vetrano::host::RunHost(argc, argv, std::move(arguments));
}
