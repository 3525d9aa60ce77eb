#include "CommandLine.h"
#include "Console.h"
#include "HostMain.h"

#include <windows.h>

#include <string>
#include <vector>

int APIENTRY wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int)
{
    vetrano::host::AttachOrCreateConsole();

    // The file dialogs and Qt's drag and drop need a single-threaded
    // apartment; whatever COM says, the program goes on.
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    std::vector<std::string> arguments = vetrano::host::GetCommandLineArguments();

    // Qt reads its own arguments from the command line; it is still given the
    // converted list, program path first, for as long as it runs.
    std::string program = vetrano::host::GetProgramPath();
    std::vector<std::string> qtArguments = arguments;
    std::vector<char*> argv{program.data()};
    for (std::string& argument : qtArguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    int argc = static_cast<int>(argv.size()) - 1;

    const int exitCode = vetrano::host::RunHost(argc, argv.data(), std::move(arguments));

    ::CoUninitialize();
    return exitCode;
}
