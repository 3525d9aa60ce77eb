#pragma once

#include <string>
#include <vector>

namespace vetrano::host {

// The arguments after the program path, each as UTF-8; an argument that is
// not valid UTF-8 becomes empty.
std::vector<std::string> entrypointArgumentsFromArgv(int argc, const char* const* argv);

} // namespace vetrano::host
