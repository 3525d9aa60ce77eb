#include "files/Files.h"

#include <QDebug>
#include <QDir>
#include <QFileDialog>

namespace vetrano {

namespace {

void openDialog(QFileDialog* dialog, Files::Answer answer)
{
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, answer = std::move(answer)](int result) {
        const QStringList chosen = dialog->selectedFiles();
        if (result == QDialog::Accepted && !chosen.isEmpty())
            answer(QDir::toNativeSeparators(chosen.constFirst()));
        else
            answer(QString());
    });
    dialog->open();
}

QFileDialog* openFileDialog(QWidget* parent, const QString& filter)
{
    auto* dialog = new QFileDialog(parent);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(filter);
    return dialog;
}

} // namespace

void Files::pickFor(MyFileType type, QWidget* parent, Answer answer)
{
    switch (type) {
    case MyFileType::csv: getCsvFilePath(parent, std::move(answer)); return;
    case MyFileType::xls: getExcelFilePath2(parent, std::move(answer)); return;
    case MyFileType::saveas: setOutputPath(parent, std::move(answer)); return;
    case MyFileType::dir: getDirectoryPath2(parent, std::move(answer)); return;
    }
}

void DialogFiles::getCsvFilePath(QWidget* parent, Answer answer)
{
    openDialog(openFileDialog(parent, QStringLiteral("CSV (*.csv)")), std::move(answer));
}

void DialogFiles::getExcelFilePath2(QWidget* parent, Answer answer)
{
    qDebug() << "excel file";
    openDialog(openFileDialog(parent, QStringLiteral("Excel 97-2003 (*.xls)")), std::move(answer));
}

void DialogFiles::setOutputPath(QWidget* parent, Answer answer)
{
    auto* dialog = new QFileDialog(parent, QStringLiteral("Please select an output file:"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(QStringLiteral("Excel 97-2003 (*.xls)"));
    // A name typed without an extension is taken as typed, so no default suffix.
    dialog->selectFile(QStringLiteral("result.xls"));
    openDialog(dialog, std::move(answer));
}

void DialogFiles::getDirectoryPath2(QWidget* parent, Answer answer)
{
    auto* dialog = new QFileDialog(parent);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    openDialog(dialog, std::move(answer));
}

} // namespace vetrano
