#pragma once

#include <string>

namespace vetrano::office {

// The SHA-256 of a file's content as 64 lowercase hex digits. Throws
// FileSystemError when the file cannot be read.
std::string contentHash(const std::string& path);

}  // namespace vetrano::office
