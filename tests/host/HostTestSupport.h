#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include "AppEntry.h"

#include <iostream>
#include <optional>
#include <sstream>
#include <string>

namespace vetrano::host::testing {

// Standard error as the program writes it through std::cerr, for the time the
// object lives.
class CapturedStandardError {
public:
    CapturedStandardError() : m_previous(std::cerr.rdbuf(m_text.rdbuf())) {}
    ~CapturedStandardError() { std::cerr.rdbuf(m_previous); }

    QStringList lines() const
    {
        return QString::fromStdString(m_text.str()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    std::ostringstream m_text;
    std::streambuf* m_previous;
};

// A program folder of its own, with data/app.so as the test wants it.
class ProgramFolder {
public:
    QString path() const { return m_folder.path(); }
    QString uiLibrary() const { return m_folder.filePath(QStringLiteral("data/app.so")); }

    // The given library as data/app.so.
    void linkUiLibrary(const QString& library)
    {
        QVERIFY(QDir().mkpath(QFileInfo(uiLibrary()).path()));
        QVERIFY(QFile::link(library, uiLibrary()));
    }

    void writeUiLibrary(const QByteArray& bytes)
    {
        QVERIFY(QDir().mkpath(QFileInfo(uiLibrary()).path()));
        QFile file(uiLibrary());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    void makeAssetFolder() { QVERIFY(QDir().mkpath(m_folder.filePath(QStringLiteral("data/app_assets/assets")))); }

private:
    QTemporaryDir m_folder;
};

// The plug-in's answer to one size request; none when it never answered.
inline std::optional<bool> ask(vetrano::WindowSizePlugin* plugin, bool minimum, double width, double height)
{
    std::optional<bool> answer;
    auto record = [&answer](bool accepted) {
        QVERIFY2(!answer, "answered twice");
        answer = accepted;
    };
    if (minimum)
        plugin->setMinimumSize(width, height, record);
    else
        plugin->setMaximumSize(width, height, record);
    return answer;
}

} // namespace vetrano::host::testing
