#pragma once

#include "models/ConversionMode.h"
#include "service/CallConverter.h"

#include <memory>
#include <vector>

namespace vetrano {

using ConversionModes = std::vector<std::unique_ptr<ConversionMode>>;

// One page for each row of the page table, in navigation order. Labels and
// period choices use the given year Y as Y-2 (the year filed last) and Y-1
// (the year prepared now).
ConversionModes buildConversionModes(int currentYear, const RunnerSettings& runnerSettings);

} // namespace vetrano
