/*
 * Carries out file operations on UTF-8 string paths through std::filesystem, turning the error
 * codes of failed changes into FileSystemError. Each path crosses into the platform's type on
 * entry. Replacement tries a direct rename, and only when the two paths lie on different file
 * systems copies to a temporary sibling and renames that. A fresh folder is a tree removal
 * followed by a creation that must find nothing there.
 */
#include "office/FileSystem.h"

#include <random>

#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;

namespace vetrano::office {

// The char8_t string makes the path constructor read UTF-8 rather than the platform's narrow
// encoding.
fs::path toPath(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

std::string fromPath(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

namespace {
// One step that puts `from` in the place of `to`, replacing what is there.
void renameOver(const fs::path& from, const fs::path& to, std::error_code& ec) {
#ifdef _WIN32
    // MoveFileExW does not touch ec, so a code left by an earlier call would make a successful
    // move look failed.
    ec.clear();
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        ec = std::error_code(static_cast<int>(GetLastError()), std::system_category());
    // Gives the code that replace() tests before it chooses the copy.
    if (ec.value() == ERROR_NOT_SAME_DEVICE) ec = std::make_error_code(std::errc::cross_device_link);
#else
    fs::rename(from, to, ec);
#endif
}
}  // namespace

// The base class is initialised first, so the message is joined before the moves empty the
// strings.
FileSystemError::FileSystemError(std::string operation, std::string path, const std::string& reason)
    : std::runtime_error(operation + " " + path + ": " + reason),
      operation_(std::move(operation)),
      path_(std::move(path)) {}

bool RealFileSystem::exists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::exists(toPath(path), ec);
}

void RealFileSystem::remove(const std::string& path) {
    std::error_code ec;
    fs::remove(toPath(path), ec);
    if (ec) throw FileSystemError("remove", path, ec.message());
}

namespace {
std::string temporarySibling(const fs::path& target) {
    static std::mt19937_64 random{std::random_device{}()};
    // For "out/a.xls" and the number 42 this gives "out/.a.xls.42.tmp", in the target's own folder
    // so that the last rename stays on one file system.
    return fromPath(target.parent_path() / toPath("." + fromPath(target.filename()) + "." +
                                                  std::to_string(random() % 1000000000) + ".tmp"));
}
}  // namespace

void RealFileSystem::replace(const std::string& from, const std::string& to) {
    const fs::path source = toPath(from), target = toPath(to);
    std::error_code ec;
    if (fs::is_directory(target, ec)) throw FileSystemError("replace", to, "a folder stands there");
    renameOver(source, target, ec);
    if (!ec) return;
    if (ec != std::errc::cross_device_link) throw FileSystemError("replace", to, ec.message());

    // Different file systems: copy beside the target first, so that the
    // step that replaces it is still a rename.
    const fs::path staging = toPath(temporarySibling(target));
    fs::copy_file(source, staging, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        std::error_code ignored;
        // A separate code keeps the copy's error in ec for the exception.
        fs::remove(staging, ignored);
        throw FileSystemError("replace", to, ec.message());
    }
    renameOver(staging, target, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(staging, ignored);
        throw FileSystemError("replace", to, ec.message());
    }
    // The target is already replaced here, so a source that cannot be removed raises no error.
    fs::remove(source, ec);
}

std::string RealFileSystem::absolute(const std::string& path) {
    std::error_code ec;
    fs::path result = fs::absolute(toPath(path), ec);
    if (ec) throw FileSystemError("absolute", path, ec.message());
    // Resolves "." and ".." by text alone: "/a/b/../c" becomes "/a/c", and the path need not
    // exist.
    return fromPath(result.lexically_normal());
}

void RealFileSystem::makeFreshFolder(const std::string& path) {
    removeTree(path);
    const fs::path folder = toPath(path);
    std::error_code ec;
    // For a folder that already exists create_directory returns false without an error, hence both
    // tests.
    if (!fs::create_directory(folder, ec) || ec)
        throw FileSystemError("create folder", path, ec ? ec.message() : "it appeared meanwhile");
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
    if (ec) throw FileSystemError("create folder", path, ec.message());
}

void RealFileSystem::removeTree(const std::string& path) {
    std::error_code ec;
    fs::remove_all(toPath(path), ec);
    if (ec) throw FileSystemError("remove folder", path, ec.message());
}

}  // namespace vetrano::office
