/*
 * Test doubles that let the frontend run without a real converter, native dialogs, stored
 * settings, window plugin or browser. A shell script stands in for the converter and echoes what
 * it was given, and the static parsers here read that echo back out of the captured output. The
 * other doubles answer at once, inside the call, from plain public members that a test fills
 * beforehand and inspects afterwards. The script, its run log and the folders it is configured
 * with sit under one temporary directory, which goes away with the FakeConverter.
 */
#pragma once

#include "AppEntry.h"
#include "MyApp.h"
#include "files/Files.h"
#include "service/CallConverter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <deque>
#include <optional>
#include <utility>
#include <vector>

namespace vetrano::testing {

// A stand-in converter: a shell script placed where the runner looks for the
// real one. It prints each argument as ARG<...>, its current directory as
// CWD<...> and whether its standard input is closed, writes to standard error
// (which must not reach the result), then runs the body given by the test.
class FakeConverter {
public:
    // Only the script's own folder is created here. The user folder is merely named, so whatever
    // needs it has to create it, and no script exists until install() is called.
    FakeConverter()
    {
        exeDir = m_root.filePath(QStringLiteral("program"));
        path = exeDir + QStringLiteral("/data/" VETRANO_APP_ASSET_FOLDER "/assets/vetrano_convert");
        userData = m_root.filePath(QStringLiteral("user"));
        QDir().mkpath(QFileInfo(path).path());
    }

    // May be called again to change the behaviour between runs: the script is overwritten, while
    // the run log is appended to by the script itself and so keeps counting across installs.
    void install(const QString& body = QStringLiteral("echo SUCCESS"))
    {
        QFile script(path);
        QVERIFY(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // arg() applies to this header alone, before the body is joined on, so a %1 or a percent
        // sign in the body reaches the shell unchanged.
        const QString text = QStringLiteral(
                                 "#!/bin/sh\n"
                                 "echo run >> \"%1\"\n"
                                 "for a in \"$@\"; do printf 'ARG<%s>\\n' \"$a\"; done\n"
                                 "printf 'CWD<%s>\\n' \"$(pwd -P)\"\n"
                                 "if read -r line; then printf 'STDIN<%s>\\n' \"$line\"; else echo 'STDIN<closed>'; fi\n"
                                 "echo 'noise on standard error' >&2\n")
                                 .arg(runsFile()) +
                             body + QLatin1Char('\n');
        script.write(text.toUtf8());
        // The text has to be flushed and the handle closed before anything starts the script; a
        // file still open for writing may be refused for execution.
        script.close();
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    // The intervals are short so that tests finish quickly; a test that depends on the timing
    // passes its own.
    RunnerSettings settings(std::chrono::milliseconds progressInterval = std::chrono::milliseconds(100),
                            std::chrono::milliseconds clearDelay = std::chrono::milliseconds(250)) const
    {
        RunnerSettings s;
        s.converterPath = path;
        s.logFolder = exeDir;
        s.fallbackLogFolder = userData;
        s.workingFolder = userData + QStringLiteral("/converter");
        s.progressInterval = progressInterval;
        s.clearDelay = clearDelay;
        return s;
    }

    // How many times the script was started.
    int runs() const
    {
        QFile file(runsFile());
        if (!file.open(QIODevice::ReadOnly))
            return 0;
        // Each start appends one "run" line, so three starts give 3. A missing log means the
        // script never ran and counts as 0.
        return file.readAll().count("run\n");
    }

    QString runsFile() const { return m_root.filePath(QStringLiteral("runs.txt")); }
    QString scratch(const QString& name) const { return m_root.filePath(name); }

    static QStringList argumentsIn(const QString& output)
    {
        QStringList arguments;
        // The multiline option lets ^ and $ match at each output line. The greedy group runs to
        // the last > of the line, so ARG<a>b> yields "a>b"; an argument containing a line break is
        // not matched.
        static const QRegularExpression line(QStringLiteral("^ARG<(.*)>$"), QRegularExpression::MultilineOption);
        for (auto it = line.globalMatch(output); it.hasNext();)
            arguments << it.next().captured(1);
        return arguments;
    }

    static QString cwdIn(const QString& output)
    {
        static const QRegularExpression line(QStringLiteral("^CWD<(.*)>$"), QRegularExpression::MultilineOption);
        // Without a CWD line the match has no capture and the result is an empty text.
        return line.match(output).captured(1);
    }

    QString exeDir;
    QString path;
    QString userData;

private:
    QTemporaryDir m_root;
};

// Records every value put on a stream, in order, for as long as it lives.
template <typename Value>
struct StreamRecorder {
    // Values already on the stream before this point are not recorded. The value is read back from
    // the controller inside the signal, so each emission stores what was latest at that moment.
    explicit StreamRecorder(StreamController<Value>* controller)
    {
        QObject::connect(controller, &StreamNotifier::valueAdded, &m_context,
                         [this, controller] { values.push_back(controller->latest()); });
    }
    // The connected lambda holds this, so a copy would leave the signal filling the original
    // object.
    StreamRecorder(const StreamRecorder&) = delete;
    StreamRecorder& operator=(const StreamRecorder&) = delete;

    std::vector<Value> values;

private:
    // Context object of the connection. Being declared after the values it is destroyed first,
    // which cuts the connection before the vector goes away.
    QObject m_context;
};

// The converter's output that an outcome carries; the empty text for an absent value.
inline QString outputOf(const OutcomeValue& outcome)
{
    return outcome ? outcome->output : QString();
}

// Pickers that answer from a queue and remember which operation was asked.
class FakeFiles : public Files {
public:
    void getCsvFilePath(QWidget*, const QString& start, Answer answer) override
    {
        respond(QStringLiteral("getCsvFilePath"), start, answer);
    }
    void getExcelFilePath2(QWidget*, const QString& start, Answer answer) override
    {
        respond(QStringLiteral("getExcelFilePath2"), start, answer);
    }
    void setOutputPath(QWidget*, const QString& start, Answer answer) override
    {
        respond(QStringLiteral("setOutputPath"), start, answer);
    }
    void getDirectoryPath2(QWidget*, const QString& start, Answer answer) override
    {
        respond(QStringLiteral("getDirectoryPath2"), start, answer);
    }

    // Consumed from the front, one per picker call.
    std::deque<QString> answers;
    QStringList calls;
    // The folder each picker was asked to open in.
    QStringList startFolders;

private:
    // Records the request first, then answers before returning to the caller. With nothing queued
    // it answers with a null text, the same as a cancelled dialog. The answer leaves the queue
    // before the callback runs, so a picker opened from within the callback gets the next one.
    void respond(const QString& operation, const QString& start, const Answer& answer)
    {
        calls << operation;
        startFolders << start;
        QString path;
        if (!answers.empty()) {
            path = answers.front();
            answers.pop_front();
        }
        answer(path);
    }
};

// Remembered folders kept in memory, as the settings would keep them.
class MemoryFolders : public FolderMemory {
public:
    // An unknown key gives a null text, which stands for "nothing remembered".
    QString folderFor(const QString& key) const override { return folders.value(key); }
    void remember(const QString& key, const QString& folder) override { folders.insert(key, folder); }

    QMap<QString, QString> folders;
};

class RecordingWindowSize : public WindowSizePlugin {
public:
    void setMinimumSize(double width, double height, Answer answer) override
    {
        requests.push_back({QStringLiteral("minimum"), width, height});
        // Tests set the flag to false to play a platform that refuses the minimum size; a maximum
        // is always accepted.
        answer(acceptMinimum);
    }
    void setMaximumSize(double width, double height, Answer answer) override
    {
        requests.push_back({QStringLiteral("maximum"), width, height});
        answer(true);
    }

    struct Request {
        QString kind;
        double width;
        double height;
        bool operator==(const Request&) const = default;
    };
    std::vector<Request> requests;
    bool acceptMinimum = true;
};

class RecordingUrlLauncher : public UrlLauncher {
public:
    bool launch(const QUrl& url) override
    {
        urls << url;
        return true;
    }

    QList<QUrl> urls;
};

// A file that cannot be opened yields a marker with its path instead of an empty text, so a failed
// comparison shows which file was absent and an empty file stays distinguishable.
inline QString readText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<missing %1>").arg(path);
    return QString::fromUtf8(file.readAll());
}

} // namespace vetrano::testing
