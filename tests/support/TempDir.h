#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

// A fresh folder for one test, removed with everything in it afterwards.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    // Copies a file of tests/data (or an absolute path) into the folder and gives its new path.
    std::string copy(const std::string& source, const std::string& name = {}) const;

private:
    std::filesystem::path path_;
};

std::filesystem::path dataPath(const std::string& relative);
std::filesystem::path examplePath(const std::string& relative);
std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& content);

}  // namespace testsupport
