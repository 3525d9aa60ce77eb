#pragma once

#include <QString>

#include <string>
#include <vector>

namespace vetrano::host {

// What the engine is started from. The paths are relative to the folder of
// the executable, so that the installed program can be moved as a whole.
struct ProjectDescription {
    QString assetsPath;
    QString uiLibraryPath;
    // Handed to the UI library's entry point, which does not use them.
    std::vector<std::string> entrypointArguments;

    static ProjectDescription fromDataFolder(const QString& dataFolder);
};

} // namespace vetrano::host
