#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cli/Mode.h"

namespace vetrano {

// The mode that -mode selects, once the rest of the command line is in order:
// every token is one of the mode's flags or the value of the flag before it,
// no flag comes twice, and every flag that takes a value has one that is no
// flag. Otherwise none, after the error lines that say what is wrong (an
// unknown mode names the table's named modes, an unknown flag the mode's).
const ModeEntry* selectMode(const std::vector<ModeEntry>& table, const CommandLine& args, Output& out);

// Runs a selected mode. `prepare` runs right before the mode and may refuse
// it (it then reports why itself).
void runSelected(const ModeEntry& entry, ModeContext& context, const std::function<bool()>& prepare = {});

// selectMode, then runSelected: nothing runs when the command line is not in order.
void dispatch(const std::vector<ModeEntry>& table, ModeContext& context,
              const std::function<bool()>& prepare = {});

}  // namespace vetrano
