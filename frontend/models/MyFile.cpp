#include "models/MyFile.h"

#include <algorithm>

namespace vetrano {

QString toString(MyFileType type)
{
    switch (type) {
    case MyFileType::csv: return QStringLiteral("MyFileType.csv");
    case MyFileType::xls: return QStringLiteral("MyFileType.xls");
    case MyFileType::saveas: return QStringLiteral("MyFileType.saveas");
    case MyFileType::dir: return QStringLiteral("MyFileType.dir");
    }
    return {};
}

MyFile::MyFile(QString label_, MyFileType type_, std::optional<QString> path_, QString flag_)
    : label(std::move(label_)), path(std::move(path_)), type(type_), flag(std::move(flag_))
{
}

bool MyFile::isSet() const
{
    return path.has_value() && !path->isEmpty();
}

MyFileRef makeFile(QString label, MyFileType type, std::optional<QString> path, QString flag)
{
    return std::make_shared<MyFile>(std::move(label), type, std::move(path), std::move(flag));
}

std::optional<QString> pathOf(const MyFileList& files, const QString& flag)
{
    for (const MyFileRef& file : files) {
        if (file && file->flag == flag && file->isSet())
            return file->path;
    }
    return std::nullopt;
}

QString shortPathForm(const std::optional<QString>& path)
{
    if (!path || path->isEmpty())
        return QStringLiteral("Nije odabrano");
    // Windows paths keep their backslashes even when the program runs elsewhere.
    const qsizetype cut = std::max(path->lastIndexOf(QLatin1Char('\\')), path->lastIndexOf(QLatin1Char('/')));
    return QStringLiteral(".../") + path->mid(cut + 1);
}

} // namespace vetrano
