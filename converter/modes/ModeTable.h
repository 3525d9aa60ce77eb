#pragma once

#include <set>
#include <string>
#include <vector>

#include "cli/Mode.h"

namespace vetrano {

// The seven modes, in the order the command line knows them.
std::vector<ModeEntry> modeTable();

// The row of the office path's tables of the mode named `name`; throws
// std::out_of_range for a name that is no mode's.
office::BridgeProfile profilModa(const std::string& name);

// The fixed names under which the modes keep their working copies and
// results, with the .xls LibreOffice makes of a working result: a killed
// run's leftovers under them are the converter's, whatever they hold.
std::set<std::string> fixedWorkingNames();

}  // namespace vetrano
