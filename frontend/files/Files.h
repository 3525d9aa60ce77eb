#pragma once

#include "models/MyFile.h"

#include <QString>

#include <functional>

QT_BEGIN_NAMESPACE
class QWidget;
QT_END_NAMESPACE

namespace vetrano {

// The four pickers, one per slot kind. Each opens in `startFolder` when it is
// not empty and answers once with the chosen path, or with the empty text when
// the user closed the dialog without a choice. No picker touches a slot; the
// caller stores the answer.
class Files {
public:
    using Answer = std::function<void(const QString& path)>;

    virtual ~Files() = default;

    virtual void getCsvFilePath(QWidget* parent, const QString& startFolder, Answer answer) = 0;
    virtual void getExcelFilePath2(QWidget* parent, const QString& startFolder, Answer answer) = 0;
    virtual void setOutputPath(QWidget* parent, const QString& startFolder, Answer answer) = 0;
    virtual void getDirectoryPath2(QWidget* parent, const QString& startFolder, Answer answer) = 0;

    void pickFor(MyFileType type, QWidget* parent, const QString& startFolder, Answer answer);
};

// The folder each slot's picker last chose in, by a key that names the slot,
// kept between runs of the program.
class FolderMemory {
public:
    virtual ~FolderMemory() = default;

    // Empty when nothing was remembered for the key.
    virtual QString folderFor(const QString& key) const = 0;
    virtual void remember(const QString& key, const QString& folder) = 0;
};

// Kept in the user's settings of the program (QSettings), or in the given
// settings file.
class SettingsFolderMemory : public FolderMemory {
public:
    explicit SettingsFolderMemory(QString settingsFile = {});

    QString folderFor(const QString& key) const override;
    void remember(const QString& key, const QString& folder) override;

private:
    QString m_settingsFile;
};

// The system's file and folder dialogs, shown window-modal so that the event
// loop keeps running (and a converter job keeps reporting) while they are open.
// Paths come back with the platform's separators.
class DialogFiles : public Files {
public:
    void getCsvFilePath(QWidget* parent, const QString& startFolder, Answer answer) override;
    void getExcelFilePath2(QWidget* parent, const QString& startFolder, Answer answer) override;
    void setOutputPath(QWidget* parent, const QString& startFolder, Answer answer) override;
    void getDirectoryPath2(QWidget* parent, const QString& startFolder, Answer answer) override;
};

} // namespace vetrano
