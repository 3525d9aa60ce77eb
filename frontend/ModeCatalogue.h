#pragma once

#include "service/CallConverter.h"
#include "widgets/ConversionMode.h"

#include <memory>
#include <vector>

namespace vetrano {

using ConversionModes = std::vector<std::unique_ptr<ConversionMode>>;

// The seven pages in navigation order. Labels and period choices use the
// given year Y as Y-2 (the year filed last) and Y-1 (the year prepared now).
// Titles and slot positions are binding: the screen picks the job by title and
// the runner reads slots by position.
ConversionModes buildConversionModes(int currentYear, const RunnerSettings& runnerSettings);

} // namespace vetrano
