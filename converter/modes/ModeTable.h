#pragma once

#include <vector>

#include "cli/Mode.h"

namespace vetrano {

// The seven modes, in the order the command line knows them.
std::vector<ModeEntry> modeTable();

}  // namespace vetrano
