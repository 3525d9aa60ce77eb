#include "base/WorkingDirectoryLock.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "base/FileSystem.h"
#include "base/UserMessage.h"
#include "base/WorkingNames.h"

#include "base/UserFolders.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace vetrano::base {

WorkingDirectoryError::WorkingDirectoryError(std::string directory, std::error_code code)
    : std::runtime_error("Radna mapa " + directory + " nije dostupna za pisanje: " + causeForUser(code)),
      directory_(std::move(directory)) {}

namespace {

std::string shownDirectory(const std::string& directory) {
    std::error_code ec;
    const auto absolute = fs::absolute(toPath(directory), ec);
    return ec ? directory : fromPath(absolute.lexically_normal());
}

// One name per directory, however it is written: its real path where it has
// one.
std::string keyOf(const std::string& directory) {
    std::error_code ec;
    fs::path path = fs::canonical(toPath(directory), ec);
    if (ec) path = fs::absolute(toPath(directory), ec).lexically_normal();
    std::string text = fromPath(path);
#ifdef _WIN32
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
#endif
    std::uint64_t hash = 14695981039346656037ULL;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ULL;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return hex;
}

// The per-user folders for the locks of runs, the first that can be had:
// where no other user can make or take a name, the runtime folder of the
// session, else a folder beside the per-user cache (not in it: deleting the
// cache stays safe while a run holds a lock). The shared temporary folder
// only when neither can be had.
std::vector<fs::path> lockFolderCandidates() {
    std::error_code ec;
#ifdef _WIN32
    return {fs::temp_directory_path(ec) / "vetrano"};
#else
    std::vector<fs::path> candidates;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime == '/' && fs::is_directory(runtime, ec)) candidates.push_back(fs::path(runtime) / "vetrano");
    if (const std::string cache = userCacheFolder(); !cache.empty()) candidates.push_back(toPath(cache + "-locks"));
    if (const char* home = std::getenv("HOME"); home && *home == '/')
        candidates.push_back(fs::path(home) / ".cache" / "vetrano-locks");
    candidates.push_back(fs::temp_directory_path(ec) / ("vetrano-" + std::to_string(::getuid())));
    return candidates;
#endif
}

// Makes `folder` private to the user; a folder of that name that belongs to
// someone else is not used.
void makePrivate(const fs::path& folder) {
    std::error_code ec;
#ifdef _WIN32
    fs::create_directories(folder, ec);
#else
    fs::create_directories(folder.parent_path(), ec);
    ::mkdir(folder.c_str(), 0700);
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) throw std::system_error(errno, std::generic_category());
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
        throw std::system_error(std::make_error_code(std::errc::permission_denied));
    // Ours, but opened to others by hand: closed again before it is used.
    if ((info.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0)
        throw std::system_error(errno, std::generic_category());
#endif
}

std::string lockFolder() {
    std::system_error last(std::make_error_code(std::errc::no_such_file_or_directory));
    for (const fs::path& folder : lockFolderCandidates()) {
        try {
            makePrivate(folder);
            return fromPath(folder);
        } catch (const std::system_error& e) {
            last = e;
        }
    }
    throw last;
}

// The working files are written there, so a directory that cannot take a file
// fails the run before anything starts.
void probeWritable(const std::string& directory) {
#ifdef _WIN32
    const fs::path probe = toPath(directory) / writeProbeName(static_cast<long>(GetCurrentProcessId()));
    HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw WorkingDirectoryError(shownDirectory(directory),
                                    std::error_code(static_cast<int>(GetLastError()), std::system_category()));
    CloseHandle(file);
#else
    const std::string probe = fromPath(toPath(directory) / writeProbeName(::getpid()));
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) throw WorkingDirectoryError(shownDirectory(directory), std::error_code(errno, std::generic_category()));
    ::close(fd);
    ::unlink(probe.c_str());
#endif
}

}  // namespace

std::string WorkingDirectoryLock::lockFileFor(const std::string& directory) {
    return fromPath(toPath(lockFolder()) / ("vetrano_convert-" + keyOf(directory) + ".lock"));
}

namespace {
std::string lockFileOrError(const std::string& directory) {
    try {
        return WorkingDirectoryLock::lockFileFor(directory);
    } catch (const std::system_error& e) {
        throw WorkingDirectoryError(shownDirectory(directory), e.code());
    }
}
}  // namespace

#ifdef _WIN32

namespace {
HANDLE openLockFile(const std::string& directory) {
    const std::string path = lockFileOrError(directory);
    HANDLE file = CreateFileW(toPath(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw WorkingDirectoryError(shownDirectory(directory),
                                    std::error_code(static_cast<int>(GetLastError()), std::system_category()));
    return file;
}
}  // namespace

WorkingDirectoryLock::WorkingDirectoryLock(const std::string& directory, const std::function<void()>& onWait)
    : directory_(directory) {
    probeWritable(directory);
    HANDLE file = openLockFile(directory);
    OVERLAPPED whole{};
    const bool free =
        LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole);
    if (!free && onWait) onWait();
    if (!free && !LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
        const DWORD reason = GetLastError();
        CloseHandle(file);
        throw WorkingDirectoryError(shownDirectory(directory),
                                    std::error_code(static_cast<int>(reason), std::system_category()));
    }
    handle_ = file;
}

WorkingDirectoryLock::~WorkingDirectoryLock() {
    if (handle_) CloseHandle(static_cast<HANDLE>(handle_));
}

bool WorkingDirectoryLock::isFree(const std::string& directory) {
    HANDLE file = INVALID_HANDLE_VALUE;
    try {
        file = openLockFile(directory);
    } catch (const WorkingDirectoryError&) {
        return false;
    }
    OVERLAPPED whole{};
    const bool free = LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole);
    CloseHandle(file);
    return free;
}

#else

namespace {
int openLockFile(const std::string& directory) {
    const std::string path = lockFileOrError(directory);
    // Close-on-exec: a LibreOffice started by this run must not keep the
    // directory locked after the run.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) throw WorkingDirectoryError(shownDirectory(directory), std::error_code(errno, std::generic_category()));
    return fd;
}
}  // namespace

WorkingDirectoryLock::WorkingDirectoryLock(const std::string& directory, const std::function<void()>& onWait)
    : directory_(directory) {
    probeWritable(directory);
    fd_ = openLockFile(directory);
    int mode = LOCK_EX | LOCK_NB;
    while (::flock(fd_, mode) != 0) {
        if (errno == EWOULDBLOCK && mode != LOCK_EX) {
            mode = LOCK_EX;
            if (onWait) onWait();
            continue;
        }
        if (errno == EINTR) continue;
        const int reason = errno;
        ::close(fd_);
        fd_ = -1;
        throw WorkingDirectoryError(shownDirectory(directory), std::error_code(reason, std::generic_category()));
    }
}

WorkingDirectoryLock::~WorkingDirectoryLock() {
    if (fd_ >= 0) ::close(fd_);
}

bool WorkingDirectoryLock::isFree(const std::string& directory) {
    int fd = -1;
    try {
        fd = openLockFile(directory);
    } catch (const WorkingDirectoryError&) {
        return false;
    }
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

#endif

void WorkingDirectoryLock::removeLeftovers(const std::set<std::string>& fixedWorkingNames) const {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(toPath(directory_), ec)) {
        const std::string name = fromPath(entry.path().filename());
        if (!isLeftoverName(name, fixedWorkingNames)) continue;
#ifndef _WIN32
        // A save folder is also made in an output folder, which may be the
        // working folder of this run while another run still saves there.
        if (const auto process = saveFolderProcess(name);
            process && *process != ::getpid() && (::kill(static_cast<pid_t>(*process), 0) == 0 || errno == EPERM))
            continue;
#endif
        std::error_code ignored;
        // A link of that name goes, never what it points to.
        if (entry.is_directory(ignored) && !entry.is_symlink(ignored))
            fs::remove_all(entry.path(), ignored);
        else
            fs::remove(entry.path(), ignored);
    }
}

}  // namespace vetrano::base
