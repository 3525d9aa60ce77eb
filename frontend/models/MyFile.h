#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace vetrano {

// The kind of a slot also decides which picker fills it.
enum class MyFileType { csv, xls, saveas, dir };

// "MyFileType.csv" and so on; only ever written to the debug output.
QString toString(MyFileType type);

// One file or folder slot of a page. Shared by reference between the page,
// the card that shows it and the runner that reads it, so a pick is seen by
// the next job without anyone being told.
struct MyFile {
    MyFile(QString label, MyFileType type, std::optional<QString> path = std::nullopt, QString flag = {});

    // An empty text counts as no path: the runner must never send an empty value.
    bool isSet() const;

    const QString label;
    std::optional<QString> path;
    const MyFileType type;
    // The converter flag the path is sent with; the runner finds the slot by it.
    const QString flag;
};

using MyFileRef = std::shared_ptr<MyFile>;
using MyFileList = std::vector<MyFileRef>;

MyFileRef makeFile(QString label, MyFileType type, std::optional<QString> path = std::nullopt, QString flag = {});

// The path of the first set slot bound to the flag.
std::optional<QString> pathOf(const MyFileList& files, const QString& flag);

// ".../" and the last path component, both separators counting, or
// "Nije odabrano" for an unset slot.
QString shortPathForm(const std::optional<QString>& path);

} // namespace vetrano
