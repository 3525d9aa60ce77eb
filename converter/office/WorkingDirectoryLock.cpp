/*
 * Lets one converter at a time use a working directory, by an exclusive system lock on a file
 * inside it. The constructor opens or creates that file and waits for the lock; the destructor
 * closes it, which gives the lock up. The file itself stays behind, so its presence says nothing
 * about whether the directory is held. isFree() tries the same lock without waiting.
 */
#include "office/WorkingDirectoryLock.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "office/FileSystem.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace vetrano::office {

// The base class is initialised first, so the message is built before directory is moved from.
WorkingDirectoryError::WorkingDirectoryError(std::string directory, const std::string& reason)
    : std::runtime_error("Radna mapa " + directory + " nije dostupna za pisanje: " + reason),
      directory_(std::move(directory)) {}

namespace {
std::string lockPath(const std::string& directory) {
    return fromPath(toPath(directory) / WorkingDirectoryLock::kFileName);
}
// Makes the default "." meaningful in a message: run in /data/job, it becomes /data/job/. If the
// path cannot be resolved, the directory is shown as given.
std::string shownDirectory(const std::string& directory) {
    std::error_code ec;
    const auto absolute = std::filesystem::absolute(toPath(directory), ec);
    return ec ? directory : fromPath(absolute.lexically_normal());
}
}  // namespace

#ifdef _WIN32

WorkingDirectoryLock::WorkingDirectoryLock(const std::string& directory) {
    const std::filesystem::path path = toPath(lockPath(directory));
    // Sharing for reading and writing lets a second converter open the file too, so that it waits
    // at the lock instead of failing here.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw WorkingDirectoryError(shownDirectory(directory),
                                    std::system_category().message(static_cast<int>(GetLastError())));
    OVERLAPPED whole{};
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
        // Saved before CloseHandle, which may overwrite the last error. The handle is closed by
        // hand because a constructor that throws gets no destructor call.
        const DWORD reason = GetLastError();
        CloseHandle(file);
        throw WorkingDirectoryError(shownDirectory(directory), std::system_category().message(static_cast<int>(reason)));
    }
    handle_ = file;
}

WorkingDirectoryLock::~WorkingDirectoryLock() {
    if (handle_) CloseHandle(static_cast<HANDLE>(handle_));
}

// The answer holds only for the moment: the trial lock is dropped before returning, so a caller
// still has to construct the lock. A lock file that cannot be opened also gives false.
bool WorkingDirectoryLock::isFree(const std::string& directory) {
    const std::filesystem::path path = toPath(lockPath(directory));
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    OVERLAPPED whole{};
    const bool free = LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole);
    CloseHandle(file);
    return free;
}

#else

WorkingDirectoryLock::WorkingDirectoryLock(const std::string& directory) {
    // Close-on-exec: a LibreOffice started by this run must not keep the
    // directory locked after the run.
    fd_ = ::open(lockPath(directory).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) throw WorkingDirectoryError(shownDirectory(directory), std::strerror(errno));
    // A signal can interrupt the wait with EINTR, which is no failure, so the call is repeated.
    // The lock belongs to this opening of the file, so a second lock object in the same process
    // would wait as well.
    while (::flock(fd_, LOCK_EX) != 0) {
        if (errno == EINTR) continue;
        const int reason = errno;
        ::close(fd_);
        fd_ = -1;
        throw WorkingDirectoryError(shownDirectory(directory), std::strerror(reason));
    }
}

WorkingDirectoryLock::~WorkingDirectoryLock() {
    if (fd_ >= 0) ::close(fd_);
}

// Creates the lock file if it is missing, as the constructor does; closing the descriptor drops
// the trial lock.
bool WorkingDirectoryLock::isFree(const std::string& directory) {
    const int fd = ::open(lockPath(directory).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

#endif

}  // namespace vetrano::office
