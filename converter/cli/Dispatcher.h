#pragma once

#include <functional>
#include <vector>

#include "cli/Mode.h"

namespace vetrano {

// Selects the mode named by -mode and runs it; a missing or unknown mode gets
// its error line, naming the table's named modes, and nothing runs. `prepare`
// runs right before the mode and may refuse it (it then reports why itself).
void dispatch(const std::vector<ModeEntry>& table, ModeContext& context,
              const std::function<bool()>& prepare = {});

}  // namespace vetrano
