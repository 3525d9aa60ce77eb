/*
 * Derives the asset and UI library paths from a data folder: "data" gives data/app.so, with
 * backslashes on Windows. The entry-point arguments stay empty.
 */
#include "ProjectDescription.h"

#include "AppEntry.h"

#include <QDir>

namespace vetrano::host {

ProjectDescription ProjectDescription::fromDataFolder(const QString& dataFolder)
{
    ProjectDescription project;
    project.assetsPath = QDir::toNativeSeparators(dataFolder + QStringLiteral("/" VETRANO_APP_ASSET_FOLDER));
    project.uiLibraryPath = QDir::toNativeSeparators(dataFolder + QStringLiteral("/app.so"));
    return project;
}

} // namespace vetrano::host
