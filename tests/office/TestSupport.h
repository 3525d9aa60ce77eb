/*
 * Brings the shared test helpers into the office tests' namespace, so they can be called
 * unqualified, and wraps rows of the mode table in functions. Each of those functions looks its
 * row up through profilModa on every call, so a test works with the table's own settings and not
 * with a second copy of them.
 */
#pragma once

#include <filesystem>
#include <string>

#include "Processes.h"
#include "modes/ModeTable.h"
#include "TempDir.h"

namespace vetrano::office::testing {

namespace fs = std::filesystem;

using testsupport::CurrentDirectory;
using testsupport::eventually;
using testsupport::processesRunning;
using testsupport::processesWith;
using testsupport::readFile;
using testsupport::readProcFile;
using testsupport::TempDir;
using testsupport::writeFile;

}  // namespace vetrano::office::testing

// The modes' rows of the office path's tables, as the bridge tests take them.
namespace vetrano::office::modeRow {

// The key can differ from the function's name: popuniCijeliGFI asks for "popuni".
inline BridgeProfile popuniCijeliGFI() { return profilModa("popuni"); }
inline BridgeProfile popuniCijeliGFIUzPrethodno() { return profilModa("popuniUzPrethodno"); }
inline BridgeProfile pretvorbaGFI() { return profilModa("pretvoriGFI"); }
inline BridgeProfile pretvorbaGFIMultiple() { return profilModa("pretvoriGFIMultiple"); }
inline BridgeProfile pretvorbaNP() { return profilModa("pretvoriNP"); }
inline BridgeProfile pretvorbaNPMultiple() { return profilModa("pretvoriNPMultiple"); }
inline BridgeProfile test() { return profilModa("test"); }

}  // namespace vetrano::office::modeRow
