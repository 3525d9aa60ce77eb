#pragma once

#include <filesystem>
#include <string>

#include "Processes.h"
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
