#pragma once

#include <string>
#include <vector>

namespace vetrano::platform {

// The program's arguments as UTF-8, its own name first. On Windows they are
// taken from the UTF-16 command line, not from the narrow argv, whose code
// page cannot hold every letter of a Croatian path.
std::vector<std::string> programArguments(int argc, char** argv);

#ifdef _WIN32
// A Windows command line split as the C runtime splits it, each argument as UTF-8.
std::vector<std::string> argumentsOf(const wchar_t* commandLine);
#endif

}  // namespace vetrano::platform
