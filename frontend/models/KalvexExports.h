#pragma once

#include <QString>

namespace vetrano {

// The file a Windows path names, as this system reaches it. With no Wine prefix
// (Windows itself) that is the path as it stands. Elsewhere the accounting
// program runs under Wine, whose drive C: is the folder drive_c of its prefix;
// as Wine does, each component is matched in any case when the exact name does
// not exist.
QString hostPathOfWindowsPath(const QString& windowsPath, const QString& winePrefix);

// $WINEPREFIX, else ~/.wine; empty on Windows.
QString defaultWinePrefix();

} // namespace vetrano
