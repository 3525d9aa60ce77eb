/*
 * Loads Qt's Croatian base translation and installs it on the application.
 */
#include "QtTranslations.h"

#include <QCoreApplication>
#include <QDebug>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace vetrano::host {

bool installQtTranslations()
{
    // The application is the parent, so the translator lives as long as texts are looked up in it.
    auto* translator = new QTranslator(QCoreApplication::instance());
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // Qt forms the file name from prefix, separator and locale, for instance qtbase_hr.qm.
    if (!translator->load(QLocale(QLocale::Croatian, QLocale::Croatia), QStringLiteral("qtbase"),
                          QStringLiteral("_"), folder)) {
        qDebug().noquote() << "No Croatian translation of Qt in" << folder << "- its dialogs stay in English.";
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

} // namespace vetrano::host
