/*
 * Decodes the raw argument array into UTF-8 strings, starting at index 1 to skip the program path.
 */
#include "CommandLineArguments.h"

#include <QStringDecoder>

namespace vetrano::host {

std::vector<std::string> entrypointArgumentsFromArgv(int argc, const char* const* argv)
{
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder(QByteArrayView(argv[i]));
        // A badly encoded argument still takes its slot, so the ones after it keep their
        // positions.
        arguments.push_back(decoder.hasError() ? std::string() : text.toStdString());
    }
    return arguments;
}

} // namespace vetrano::host
