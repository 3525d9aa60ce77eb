/*
 * Connects a GUI program's output to a console where one is available or a debugger is present.
 */
#include "Console.h"

#include <windows.h>

#include <cstdio>
#include <io.h>
#include <iostream>

namespace vetrano::host {

void AttachOrCreateConsole()
{
    // Started without a parent console or debugger, the program simply runs on with no console.
    if (::AttachConsole(ATTACH_PARENT_PROCESS) || !::IsDebuggerPresent())
        return;
    if (!::AllocConsole())
        return;

    FILE* reopened = nullptr;
    if (freopen_s(&reopened, "CONOUT$", "w", stdout) != 0)
        _dup2(_fileno(stdout), 1);
    if (freopen_s(&reopened, "CONOUT$", "w", stderr) != 0)
        _dup2(_fileno(stdout), 2);
    std::ios::sync_with_stdio();
}

} // namespace vetrano::host
