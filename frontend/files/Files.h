#pragma once

#include "models/MyFile.h"

#include <QString>

#include <functional>

QT_BEGIN_NAMESPACE
class QWidget;
QT_END_NAMESPACE

namespace vetrano {

// The four pickers, one per slot kind. Each answers once with the chosen path,
// or with the empty text when the user closed the dialog without a choice. No
// picker touches a slot; the caller stores the answer.
class Files {
public:
    using Answer = std::function<void(const QString& path)>;

    virtual ~Files() = default;

    virtual void getCsvFilePath(QWidget* parent, Answer answer) = 0;
    virtual void getExcelFilePath2(QWidget* parent, Answer answer) = 0;
    virtual void setOutputPath(QWidget* parent, Answer answer) = 0;
    virtual void getDirectoryPath2(QWidget* parent, Answer answer) = 0;

    void pickFor(MyFileType type, QWidget* parent, Answer answer);
};

// The system's file and folder dialogs, shown window-modal so that the event
// loop keeps running (and a converter job keeps reporting) while they are open.
// Paths come back with the platform's separators.
class DialogFiles : public Files {
public:
    void getCsvFilePath(QWidget* parent, Answer answer) override;
    void getExcelFilePath2(QWidget* parent, Answer answer) override;
    void setOutputPath(QWidget* parent, Answer answer) override;
    void getDirectoryPath2(QWidget* parent, Answer answer) override;
};

} // namespace vetrano
