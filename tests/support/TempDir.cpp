/*
 * Gives each test a folder of its own and reads, writes and copies files for it. Path strings are
 * taken as UTF-8 and pass through utf8Path and utf8Text, so names with Croatian letters do not
 * depend on the platform's narrow encoding.
 */
#include "TempDir.h"

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace testsupport {

fs::path utf8Path(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

std::string utf8Text(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

TempDir::TempDir() {
    std::random_device device;
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate = fs::temp_directory_path() / ("vetrano-test-" + std::to_string(device()));
        // False means the folder already exists, so another number is tried; a folder that
        // something else made is never adopted and later deleted.
        if (fs::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
    // With an error code remove_all reports failure without a filesystem exception, which must not
    // leave a destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

std::string TempDir::copy(const std::string& source, const std::string& name) const {
    // A relative source is looked up in the test data folder.
    const fs::path from = utf8Path(source).is_absolute() ? utf8Path(source) : dataPath(source);
    const fs::path to = path_ / (name.empty() ? from.filename() : utf8Path(name));
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    return utf8Text(to);
}

fs::path dataPath(const std::string& relative) { return utf8Path(VETRANO_TEST_DATA) / utf8Path(relative); }
fs::path examplePath(const std::string& relative) { return utf8Path(VETRANO_EXAMPLES) / utf8Path(relative); }

std::string readFile(const PathArg& file) {
    std::ifstream in(file.path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + utf8Text(file.path));
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void writeFile(const PathArg& file, const std::string& content) {
    std::ofstream out(file.path, std::ios::binary);
    out << content;
    // Also catches a failed open, since the stream then stays in its failed state.
    if (!out) throw std::runtime_error("cannot write " + utf8Text(file.path));
}

}  // namespace testsupport
