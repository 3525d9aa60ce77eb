#include "office/LibreOfficeLaunch.h"

#include <cctype>
#ifndef _WIN32
#include <unistd.h>
#endif
#include <filesystem>

#include "office/FileSystem.h"
#include "office/LibreOfficeProfile.h"

namespace vetrano::office {

const char* filterName(FileFormat format) {
    return format == FileFormat::Xlsx ? "Calc MS Excel 2007 XML" : "MS Excel 97";
}

std::optional<FileFormat> formatOf(const std::string& path) {
    std::string extension = fromPath(toPath(path).extension());
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == ".xls") return FileFormat::Xls;
    if (extension == ".xlsx") return FileFormat::Xlsx;
    return std::nullopt;
}

const char* conversionTarget(FileFormat format) { return format == FileFormat::Xlsx ? "xlsx" : "xls"; }

namespace {

// On Linux "soffice" is a shell script in front of LibreOffice's launcher
// (oosplash), which also restarts LibreOffice when it asks to be. The script
// runs a dozen helper programs to find its own folder and sets file locking
// on; the launcher started straight away, with that setting, saves about
// 70 ms a start. Any other program is started as it is.
void skipLauncherScript(ProcessSpec& spec) {
#ifndef _WIN32
    std::error_code ec;
    const std::filesystem::path resolved = std::filesystem::canonical(toPath(spec.program), ec);
    if (ec || resolved.filename() != "soffice") return;
    const std::filesystem::path launcher = resolved.parent_path() / "oosplash";
    if (!std::filesystem::is_regular_file(launcher, ec) || ::access(launcher.c_str(), X_OK) != 0) return;
    spec.program = fromPath(launcher);
    spec.setEnvironment.push_back("SAL_ENABLE_FILE_LOCKING=1");
#else
    (void)spec;
#endif
}

}  // namespace

ProcessSpec headlessLibreOffice(const std::string& program, const std::string& version,
                                const std::vector<std::string>& options) {
    ProcessSpec spec;
    spec.program = program;
    spec.scratchFolder = makeSeededProfile(version, libreOfficeBuildId(program));
    // The stand-in's own UNO bootstrap must not steer the child's.
    spec.dropEnvironment = {"URE_BOOTSTRAP"};
    spec.setEnvironment = {"TMPDIR=" + privateTemporaryFolder(spec.scratchFolder)};
    spec.args = {"-env:UserInstallation=" + fileUrl(spec.scratchFolder), "--headless", "--norestore",
                 "--nolockcheck"};
    spec.args.insert(spec.args.end(), options.begin(), options.end());
    skipLauncherScript(spec);
    return spec;
}

void discardProfile(const ProcessSpec& spec) {
    std::error_code ec;
    std::filesystem::remove_all(toPath(spec.scratchFolder), ec);
}

}  // namespace vetrano::office
