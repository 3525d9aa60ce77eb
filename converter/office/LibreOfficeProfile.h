#pragma once

#include <string>

namespace vetrano::office {

// The version a LibreOffice installation reports as "major.minor" (7.4), read
// from the bootstraprc beside the program; empty when it cannot be told.
std::string libreOfficeVersion(const std::string& program);

// The build a LibreOffice installation names in its versionrc beside the
// program ("40(Build:2)"); empty when it cannot be told.
std::string libreOfficeBuildId(const std::string& program);

// A fresh, private LibreOffice user profile in a new temporary folder, seeded
// so that headless starts skip first-start work: the graphics tests (the
// version is recorded as already set up), the restart after cleaning the
// extension folder (it is marked as made by `buildId`, when known) and the
// search for Java (switched off). .xlsx formulas are recalculated on load.
// Throws std::runtime_error when the folder cannot be made.
std::string makeSeededProfile(const std::string& version, const std::string& buildId = {});

// A folder inside the profile for LibreOffice's own temporary files: pointed
// at it (TMPDIR), a killed instance leaves nothing in the system's folder,
// since the profile goes with everything in it.
std::string privateTemporaryFolder(const std::string& profile);

// The file URL of a local path, as LibreOffice's -env: options take it.
std::string fileUrl(const std::string& absolutePath);

}  // namespace vetrano::office
