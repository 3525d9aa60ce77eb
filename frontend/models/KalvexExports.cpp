#include "models/KalvexExports.h"

#include <QDir>
#include <QFileInfo>

namespace vetrano {

namespace {

// The entry of `folder` named `name` in any case; the name itself when there is none.
QString existingName(const QString& folder, const QString& name)
{
    if (QFileInfo::exists(folder + QLatin1Char('/') + name))
        return name;
    const QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString& entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return name;
}

} // namespace

QString hostPathOfWindowsPath(const QString& windowsPath, const QString& winePrefix)
{
    if (winePrefix.isEmpty() || windowsPath.size() < 2 || windowsPath.at(1) != QLatin1Char(':'))
        return windowsPath;
    const QString drive = QStringLiteral("drive_") + windowsPath.at(0).toLower();
    QString path = QDir::cleanPath(winePrefix) + QLatin1Char('/') + drive;
    const QStringList components = windowsPath.mid(2).split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    for (const QString& component : components)
        path += QLatin1Char('/') + existingName(path, component);
    return path;
}

QString defaultWinePrefix()
{
#ifdef Q_OS_WIN
    return {};
#else
    const QString prefix = qEnvironmentVariable("WINEPREFIX");
    if (!prefix.isEmpty())
        return prefix;
    return QDir::homePath() + QStringLiteral("/.wine");
#endif
}

} // namespace vetrano
