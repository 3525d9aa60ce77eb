#pragma once

namespace vetrano::host {

// A GUI program has no console of its own: it uses the console it was started
// from, or, under a debugger, a new one that standard output and standard
// error are reopened on.
void AttachOrCreateConsole();

} // namespace vetrano::host
