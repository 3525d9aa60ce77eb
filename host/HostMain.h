#pragma once

// Kept free of Qt so that the Windows entry point, which has its own console
// and COM steps, can be built and checked without it.

#include <string>
#include <vector>

namespace vetrano::host {

// Opens the main window with the UI library and runs the event loop until the
// window is closed: exit code 0, or 1 when the window could not be opened.
// argc and argv go to Qt; entrypointArguments, UTF-8 and without the program
// path, go to the UI library.
int RunHost(int& argc, char** argv, std::vector<std::string> entrypointArguments);

} // namespace vetrano::host
