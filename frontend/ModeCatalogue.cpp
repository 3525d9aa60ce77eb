#include "ModeCatalogue.h"

namespace vetrano {

ConversionModes buildConversionModes(int y, const RunnerSettings& runnerSettings)
{
    ConversionModes modes;
    for (const PageRow& row : pageTable())
        modes.push_back(std::make_unique<ConversionMode>(row, y, runnerSettings));
    // The About page closes the navigation.
    modes.back()->version = QStringLiteral(VETRANO_VERSION);
    return modes;
}

} // namespace vetrano
