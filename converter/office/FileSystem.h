#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace vetrano::office {

// The converter keeps paths as UTF-8 text; these cross to and from the
// platform's own path type (UTF-16 on Windows).
std::filesystem::path toPath(const std::string& utf8);
std::string fromPath(const std::filesystem::path& path);

// A file-system operation that failed, with the path it concerned.
class FileSystemError : public std::runtime_error {
public:
    FileSystemError(std::string operation, std::string path, const std::string& reason);
    const std::string& operation() const { return operation_; }
    const std::string& path() const { return path_; }

private:
    std::string operation_;
    std::string path_;
};

// The file-system calls of the bridge, behind a seam so that tests can make a
// file unreplaceable (CI runs as root, where permissions stop nothing).
class FileSystem {
public:
    virtual ~FileSystem() = default;
    virtual bool exists(const std::string& path) = 0;
    // Removes a file if there is one. Throws FileSystemError.
    virtual void remove(const std::string& path) = 0;
    // Puts `from` at `to` in one step, replacing a file there: readers see the
    // old file or the new one, never a mix or nothing. Falls back to a copy
    // beside `to` when the two lie on different file systems. Throws
    // FileSystemError; `to` is then unchanged.
    virtual void replace(const std::string& from, const std::string& to) = 0;
    // Absolute against the current directory, as every path handed to the
    // office application must be.
    virtual std::string absolute(const std::string& path) = 0;
    // An empty folder at `path` for this run alone: whatever stood there is
    // removed first. Throws FileSystemError.
    virtual void makeFreshFolder(const std::string& path) = 0;
    // Removes a folder with everything in it, if there is one. Throws
    // FileSystemError.
    virtual void removeTree(const std::string& path) = 0;
};

class RealFileSystem : public FileSystem {
public:
    bool exists(const std::string& path) override;
    void remove(const std::string& path) override;
    void replace(const std::string& from, const std::string& to) override;
    std::string absolute(const std::string& path) override;
    void makeFreshFolder(const std::string& path) override;
    void removeTree(const std::string& path) override;
};

}  // namespace vetrano::office
