#pragma once

#include <optional>
#include <string>
#include <vector>

#include "office/GuardedProcess.h"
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
ProcessSpec headlessLibreOffice(const std::string& program, const std::string& version,
                                const std::vector<std::string>& options);

// Removes the profile of a launch whose process never started.
void discardProfile(const ProcessSpec& spec);

}  // namespace vetrano::office
