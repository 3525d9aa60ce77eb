#pragma once

#include "models/ConversionMode.h"
#include "service/CallConverter.h"

#include <memory>
#include <vector>

namespace vetrano {

using ConversionModes = std::vector<std::unique_ptr<ConversionMode>>;

// The seven pages in navigation order. Labels and period choices use the
// given year Y as Y-2 (the year filed last) and Y-1 (the year prepared now).
// Each page's kind decides its controls and its job; slot positions are
// binding, since the runner reads slots by position.
ConversionModes buildConversionModes(int currentYear, const RunnerSettings& runnerSettings);

} // namespace vetrano
