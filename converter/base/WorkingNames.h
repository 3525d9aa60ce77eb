#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <string>

namespace vetrano::base {

// The names the converter gives to what it makes for a while in a working
// folder. They begin with ".vetrano" and end in a form no user's file has,
// so that a run holding the folder can remove what a killed run left under
// them without touching anything else. The modes' fixed working names
// (their working copies and results) are the converter's too, whatever
// stands under them.

// The folder a delivered form is read back in.
extern const char* const kReadBackFolder;

// The working folder of a folder job's worker `number` (from 1).
std::string workerFolderName(std::size_t number);

// A private folder of the run's bridge `number`.
std::string bridgeFolderName(std::size_t number);

// A folder LibreOffice saves one file in before it is moved beside it:
// LibreOffice writes its temporary files beside what it saves, and a killed
// save would leave them among the user's files.
std::string saveFolderName(long process, std::size_t number);

// The process a save folder's name names; none for any other name.
std::optional<long> saveFolderProcess(const std::string& name);

// The folder our own engine writes one form's result in before it is
// delivered.
std::string engineFolderName(long process, std::size_t number);

// The file that tells whether the folder can be written.
std::string writeProbeName(long process);

// True for a name made by one of the above, for one of `fixedWorkingNames`
// and for LibreOffice's lock file of such a name.
bool isLeftoverName(const std::string& name, const std::set<std::string>& fixedWorkingNames);

}  // namespace vetrano::base
