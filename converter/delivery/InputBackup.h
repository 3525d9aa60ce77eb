#pragma once

#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "base/FileSystem.h"

namespace vetrano::delivery {

// Before a run replaces one of the user's forms with its result, the form as
// it was is copied into a folder of the user's own, one folder per run, so
// that a run on the wrong form (say one already carried over) costs nothing.
class InputBackup {
public:
    // `runFolder` is the run's folder, which is made when the first form is kept.
    InputBackup(base::FileSystem& files, std::string runFolder);

    // Copies `input` into the run's folder under its own file name (with a
    // number added when the run has kept a form of that name already) and
    // gives the copy's path. Throws FileSystemError; the input is untouched.
    std::string keep(const std::string& input);

    const std::string& runFolder() const { return runFolder_; }

private:
    base::FileSystem& files_;
    std::string runFolder_;
    std::mutex guard_;
    bool made_ = false;
};

// Where the copies of a run started at `moment` go: under
// $XDG_DATA_HOME/vetrano/prije-prijenosa (else ~/.local/share/...), on Windows
// under %LOCALAPPDATA%\vetrano\prije-prijenosa, in a folder named for the
// date and time ("2026-12-15_20-14-29"). None when neither variable gives a
// folder. `getenv` stands for the environment.
std::optional<std::string> backupFolderForRun(int year, int month, int day, int hour, int minute, int second,
                                              const std::function<const char*(const char*)>& getenv = std::getenv);

}  // namespace vetrano::delivery
