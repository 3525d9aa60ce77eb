#pragma once

#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "base/GuardedProcess.h"
#include "office/OfficeApplication.h"

namespace vetrano::office {

// How the converter starts LibreOffice, for the stand-in and the command-line
// conversion alike.

// The import and export filter LibreOffice names a format by.
const char* filterName(FileFormat format);

// The format a workbook's path names by its extension, in any case; none for
// other files.
std::optional<FileFormat> formatOf(const std::string& path);

// The target "--convert-to" takes for a format.
const char* conversionTarget(FileFormat format);

// A private, headless LibreOffice: a fresh seeded profile that goes with the
// process, LibreOffice's temporary files inside it, nothing restored and no
// lock check; `options` follow these. Throws std::runtime_error when the
// profile cannot be made.
base::ProcessSpec headlessLibreOffice(const std::string& program, const std::string& version,
                                const std::vector<std::string>& options);

// The socket files a LibreOffice makes for a pipe of that name. LibreOffice
// puts them into the shared temporary folder whatever TMPDIR says (/tmp, or
// /var/tmp when that cannot be written) and leaves them when it is killed, so
// the process's guardian removes them. None on Windows, whose pipes are no
// files.
std::vector<std::string> pipeSocketFiles(const std::string& pipeName);

// The pipe name by which an instance with that profile (its file URL, as
// -env:UserInstallation gives it) keeps itself single: "SingleOfficeIPC_" and
// the MD5 of the URL's UTF-16 text, each byte in hex without a leading zero.
// Empty where it cannot be told (and on Windows, where it names no file).
std::string singleInstancePipeName(const std::string& profileUrl);

// Removes the profile of a launch whose process never started.
void discardProfile(const base::ProcessSpec& spec);

// A private folder beside a file LibreOffice is about to save. LibreOffice
// writes its temporary files (lu*.tmp) and its lock file beside what it
// saves; saved in here, a save that is killed leaves them in this folder,
// which an interrupt removes, and a killed run's next run in that folder.
// The folder goes with the object.
class SaveFolder {
public:
    // Where LibreOffice saves `target` (an absolute path) instead. When no
    // folder can be made there, it saves to `target` itself.
    explicit SaveFolder(const std::string& target);
    SaveFolder(const SaveFolder&) = delete;
    SaveFolder& operator=(const SaveFolder&) = delete;
    ~SaveFolder();

    // The folder, or the target's own folder when none was made.
    const std::string& folder() const { return folder_; }
    bool made() const { return made_; }
    // Where LibreOffice is to save the file.
    std::string file() const;
    // Moves the saved file, when there is one, to the target; the error when
    // it is there but cannot be moved.
    std::error_code moveToTarget();

private:
    std::string target_;
    std::string folder_;
    bool made_ = false;
};

}  // namespace vetrano::office
