#pragma once

#include <stdexcept>
#include <string>

namespace vetrano::office {

// The lock file could not be made or locked: the working directory cannot be
// written. what() is a whole error message, ready for an error line.
class WorkingDirectoryError : public std::runtime_error {
public:
    WorkingDirectoryError(std::string directory, const std::string& reason);
    const std::string& directory() const { return directory_; }

private:
    std::string directory_;
};

// Holds the working directory for one converter run. The working files have
// fixed names there, so a second converter in the same directory waits until
// the first has ended instead of mixing one client's form with another's.
// The lock goes with the process, however it ends.
class WorkingDirectoryLock {
public:
    static constexpr const char* kFileName = ".vetrano_convert.lock";

    // Blocks while another run holds the directory. Throws WorkingDirectoryError.
    explicit WorkingDirectoryLock(const std::string& directory = ".");
    WorkingDirectoryLock(const WorkingDirectoryLock&) = delete;
    WorkingDirectoryLock& operator=(const WorkingDirectoryLock&) = delete;
    ~WorkingDirectoryLock();

    // Does not wait: false when another run holds the directory.
    static bool isFree(const std::string& directory = ".");

private:
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
};

}  // namespace vetrano::office
