#include "office/LibreOfficeLaunch.h"

#include <cctype>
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
    return spec;
}

void discardProfile(const ProcessSpec& spec) {
    std::error_code ec;
    std::filesystem::remove_all(toPath(spec.scratchFolder), ec);
}

}  // namespace vetrano::office
