#pragma once

#include <vector>

#include "cli/Mode.h"

namespace vetrano {

// The seven modes, in the order the command line knows them.
std::vector<ModeEntry> modeTable();

// Selects the mode named by -mode and runs it; a missing or unknown mode gets
// its error line and nothing runs.
void dispatch(const std::vector<ModeEntry>& table, ModeContext& context);

}  // namespace vetrano
