#pragma once

#include <string>
#include <vector>

namespace vetrano::host {

// The arguments of the program's command line after the program path, split
// by the system's rules and converted to UTF-8; empty when splitting fails.
std::vector<std::string> GetCommandLineArguments();

// The path of the running executable, as UTF-8.
std::string GetProgramPath();

// Empty for text that is not valid UTF-16.
std::string Utf8FromUtf16(const wchar_t* utf16);

} // namespace vetrano::host
