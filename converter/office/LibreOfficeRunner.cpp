#include "office/LibreOfficeRunner.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "office/LibreOfficeProfile.h"

#ifndef VETRANO_SOFFICE_EXE
#define VETRANO_SOFFICE_EXE "/usr/bin/soffice"
#endif

namespace fs = std::filesystem;

namespace vetrano::office {

std::string defaultLibreOfficeProgram() { return VETRANO_SOFFICE_EXE; }

namespace {
bool hasExtension(const std::string& path, const char* extension) {
    std::string actual = fs::path(path).extension().string();
    for (char& c : actual) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return actual == extension;
}
}  // namespace

CommandLineLibreOffice::CommandLineLibreOffice(CommandLineOptions options)
    : options_(std::move(options)), version_(libreOfficeVersion(options_.program)) {}

void CommandLineLibreOffice::convert(const std::string& input, FileFormat to,
                                     const std::optional<std::string>& outputFolder) {
    // Checked first so that a missing program is told plainly, before a
    // profile folder is made for nothing.
    if (::access(options_.program.c_str(), X_OK) != 0)
        throw StartError(options_.program, std::strerror(errno));

    ProcessSpec spec;
    spec.program = options_.program;
    spec.scratchFolder = makeSeededProfile(version_);
    spec.dropEnvironment = {"URE_BOOTSTRAP"};
    spec.args = {"-env:UserInstallation=" + fileUrl(spec.scratchFolder), "--headless", "--norestore",
                 "--nolockcheck"};
    // Pinned, a file that is no Excel workbook yields nothing instead of a
    // workbook made of its text.
    if (hasExtension(input, ".xls")) spec.args.push_back("--infilter=MS Excel 97");
    spec.args.push_back("--convert-to");
    spec.args.push_back(to == FileFormat::Xlsx ? "xlsx" : "xls");
    spec.args.push_back(input);
    if (outputFolder) {
        spec.args.push_back("-outdir");
        spec.args.push_back(*outputFolder);
    }

    std::optional<GuardedProcess> process;
    try {
        process.emplace(spec);
    } catch (...) {
        std::error_code ec;
        fs::remove_all(spec.scratchFolder, ec);
        throw;
    }
    if (!process->waitForExit(options_.timeout)) process->kill();
    process->finish();
}

}  // namespace vetrano::office
