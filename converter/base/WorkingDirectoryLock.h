#pragma once

#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>

namespace vetrano::base {

// The working directory cannot be written, or its lock cannot be taken.
// what() is a whole error message in Croatian, ready for an error line.
class WorkingDirectoryError : public std::runtime_error {
public:
    WorkingDirectoryError(std::string directory, std::error_code code);
    const std::string& directory() const { return directory_; }

private:
    std::string directory_;
};

// Holds the working directory for one converter run. The working files have
// fixed names there, so a second converter in the same directory waits until
// the first has ended instead of mixing one client's form with another's.
// The lock file lives in a folder only the user can write (the session's
// runtime folder, else beside the per-user cache), named after the
// directory, never in the directory itself; the lock goes with the process,
// however it ends.
class WorkingDirectoryLock {
public:
    // Blocks while another run holds the directory; `onWait` is called once
    // before such a wait. Throws WorkingDirectoryError, also when the
    // directory cannot be written.
    explicit WorkingDirectoryLock(const std::string& directory, const std::function<void()>& onWait = {});
    WorkingDirectoryLock(const WorkingDirectoryLock&) = delete;
    WorkingDirectoryLock& operator=(const WorkingDirectoryLock&) = delete;
    ~WorkingDirectoryLock();

    // Does not wait: false when another run holds the directory.
    static bool isFree(const std::string& directory);

    // Where the lock of a directory lives.
    static std::string lockFileFor(const std::string& directory);

    // Removes what a killed run left in the directory under the names only
    // the converter gives (its read-back folder, its workers' and bridges'
    // private folders, its save folders, its write probe) and under
    // `fixedWorkingNames`, the modes' own working names. The lock makes them
    // this run's own: no other run is working there. Nothing else is touched.
    void removeLeftovers(const std::set<std::string>& fixedWorkingNames) const;

private:
    std::string directory_;
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
};

}  // namespace vetrano::base
