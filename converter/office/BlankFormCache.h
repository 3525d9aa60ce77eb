#pragma once

#include <functional>
#include <mutex>
#include <string>

namespace vetrano::office {

// Working copies of blank forms, kept between runs. A blank form is the same
// for every client of a year, and converting it is a third of a form's office
// work; an entry is keyed by the form's content and only serves the office
// version that wrote it. An entry that is damaged or was written by another
// version is removed and made again, never used; so is one that the modes
// cannot open, which is told with a line, since the cache otherwise goes
// unseen.
class BlankFormCache {
public:
    // Whether a workbook opens as the modes open it.
    using OpenCheck = std::function<bool(const std::string& path)>;
    // Takes a line for the user.
    using Notice = std::function<void(const std::string& line)>;

    // No entry is used or kept when `folder` or `officeVersion` is empty.
    // Without `opens`, every entry whose bytes are as stored is used.
    BlankFormCache(std::string folder, std::string officeVersion, OpenCheck opens = {}, Notice notice = {});

    // Copies the entry of `blankForm` to `destination`; false, with nothing
    // at `destination`, when there is no usable entry.
    bool copyTo(const std::string& blankForm, const std::string& destination);

    // Keeps `workingCopy`, just made from `blankForm`, as its entry. The cache
    // only saves time: when it cannot be written, the run goes on without it.
    void store(const std::string& blankForm, const std::string& workingCopy);

    // Held while one blank form's entry is looked up or made, so that the
    // workers of one run convert it once between them.
    std::mutex& making() { return making_; }

    const std::string& folder() const { return folder_; }

private:
    std::string hashOf(const std::string& blankForm);

    std::string folder_;
    std::string version_;
    OpenCheck opens_;
    Notice notice_;
    std::mutex making_;
    std::mutex memo_;
    std::string memoPath_;
    long long memoSize_ = -1;
    long long memoTime_ = 0;
    std::string memoHash_;
};

}  // namespace vetrano::office
