#pragma once

#include <set>
#include <string>
#include <vector>

#include "cli/Mode.h"

namespace vetrano {

// The seven modes, in the order the command line knows them.
std::vector<ModeEntry> modeTable();

// The fixed names under which the modes keep their working copies and
// results, with the .xls LibreOffice makes of a working result: a killed
// run's leftovers under them are the converter's, whatever they hold.
std::set<std::string> fixedWorkingNames();

}  // namespace vetrano
