#include "office/LibreOfficeProfile.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

#include "office/FileSystem.h"

namespace fs = std::filesystem;

namespace vetrano::office {

std::string libreOfficeVersion(const std::string& program) {
    std::error_code ec;
    const fs::path resolved = fs::canonical(program, ec);
    if (ec) return {};
    std::ifstream rc(resolved.parent_path() / "bootstraprc");
    std::string line;
    const std::string key = "ProductKey=";
    while (std::getline(rc, line)) {
        if (line.rfind(key, 0) != 0) continue;
        // "ProductKey=LibreOffice 7.4": the version is the last word.
        const auto space = line.find_last_of(' ');
        if (space == std::string::npos) return {};
        std::string version = line.substr(space + 1);
        while (!version.empty() && (version.back() == '\r' || version.back() == ' ')) version.pop_back();
        return version;
    }
    return {};
}

std::string privateTemporaryFolder(const std::string& profile) {
    const fs::path folder = toPath(profile) / "tmp";
    std::error_code ec;
    fs::create_directories(folder, ec);
    return fromPath(folder);
}

std::string fileUrl(const std::string& absolutePath) {
    static const char* hex = "0123456789ABCDEF";
    std::string url = "file://";
    std::string path = absolutePath;
#ifdef _WIN32
    // file:///C:/folder/file
    for (char& c : path)
        if (c == '\\') c = '/';
    if (!path.empty() && path[0] != '/') path.insert(path.begin(), '/');
#endif
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == ':' || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += hex[c >> 4];
            url += hex[c & 15];
        }
    }
    return url;
}

std::string makeSeededProfile(const std::string& version) {
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    if (ec) throw std::runtime_error("no temporary folder for a LibreOffice profile: " + ec.message());
    std::random_device device;
    std::mt19937_64 random(device());
    fs::path folder;
    for (int attempt = 0;; ++attempt) {
        folder = base / ("vetrano-office-" + std::to_string(random() % 1000000000000ULL));
        if (fs::create_directory(folder, ec)) break;
        if (attempt == 20 || (ec && ec != std::errc::file_exists))
            throw std::runtime_error("cannot create a LibreOffice profile folder in " + fromPath(base) + ": " +
                                     (ec ? ec.message() : std::string("name taken")));
    }
    fs::create_directories(folder / "user", ec);
    std::ofstream xcu(folder / "user" / "registrymodifications.xcu");
    xcu << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
           "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n";
    if (!version.empty()) {
        xcu << "<item oor:path=\"/org.openoffice.Setup/Product\"><prop oor:name=\"ooSetupLastVersion\" "
               "oor:op=\"fuse\"><value>"
            << version << "</value></prop></item>\n";
    }
    // 0 = always: a working copy whose cells we changed must show fresh totals.
    xcu << "<item oor:path=\"/org.openoffice.Office.Calc/Formula/Load\"><prop oor:name=\"OOXMLRecalcMode\" "
           "oor:op=\"fuse\"><value>0</value></prop></item>\n"
           "<item oor:path=\"/org.openoffice.Office.Calc/Formula/Load\"><prop oor:name=\"ODFRecalcMode\" "
           "oor:op=\"fuse\"><value>0</value></prop></item>\n"
           "</oor:items>\n";
    xcu.close();
    if (!xcu) {
        fs::remove_all(folder, ec);
        throw std::runtime_error("cannot write the LibreOffice profile in " + fromPath(folder));
    }
    return fromPath(folder);
}

}  // namespace vetrano::office
