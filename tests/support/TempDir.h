#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

// Paths in the converter are UTF-8 text; on Windows a path's own narrow form
// is the ANSI code page instead, so the two are converted explicitly.
std::filesystem::path utf8Path(const std::string& utf8);
std::string utf8Text(const std::filesystem::path& path);

// A path given either way: UTF-8 text, or a path.
struct PathArg {
    PathArg(const std::filesystem::path& p) : path(p) {}
    PathArg(const std::string& utf8) : path(utf8Path(utf8)) {}
    PathArg(const char* utf8) : path(utf8Path(utf8)) {}
    std::filesystem::path path;
};

// A fresh folder for one test, removed with everything in it afterwards.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return utf8Text(path_ / utf8Path(name)); }
    std::string operator/(const std::string& name) const { return file(name); }
    std::string str() const { return utf8Text(path_); }
    // Copies a file of tests/data (or an absolute path) into the folder and gives its new path.
    std::string copy(const std::string& source, const std::string& name = {}) const;

private:
    std::filesystem::path path_;
};

// The converter works in its current directory; a test moves it there for
// the object's lifetime.
class CurrentDirectory {
public:
    explicit CurrentDirectory(const std::filesystem::path& path) : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(path);
    }
    ~CurrentDirectory() { std::filesystem::current_path(previous_); }
    CurrentDirectory(const CurrentDirectory&) = delete;
    CurrentDirectory& operator=(const CurrentDirectory&) = delete;

private:
    std::filesystem::path previous_;
};

std::filesystem::path dataPath(const std::string& relative);
std::filesystem::path examplePath(const std::string& relative);
std::string readFile(const PathArg& path);
void writeFile(const PathArg& path, const std::string& content);

}  // namespace testsupport
