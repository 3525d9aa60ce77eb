#pragma once

#include "models/MyFile.h"
#include "service/TextStream.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vetrano {

// Where the runner finds the converter, where it keeps logs and working files,
// and its two delays. The application uses forApplication(); tests point
// everything at temporary folders and shorten the delays.
struct RunnerSettings {
    QString converterPath;
    QString logFolder;
    // Used when logFolder cannot be written, as in a read-only install folder.
    QString fallbackLogFolder;
    // The converter keeps fixed working-file names in its current directory, so
    // each mode gets a folder of its own below this one. Empty: inherit ours.
    QString workingFolder;
    std::chrono::milliseconds progressInterval{1000};
    std::chrono::milliseconds clearDelay{4000};
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };

    static RunnerSettings forApplication();
};

inline const QString kStartProgressText = QStringLiteral("Konvertiranje u tijeku...");

// Runs one converter job at a time per call and reports it on two streams:
// progress (start text, folder counts, then the empty text) and the message
// (the converter's whole output, then an absent value after the clear delay).
// Success is not decided here; the screen looks for "SUCCESS" in the output.
class CallConverter : public QObject {
    Q_OBJECT

public:
    explicit CallConverter(RunnerSettings settings, QObject* parent = nullptr);
    ~CallConverter() override;

    static QString getExeDir();
    static QString getPath();

    TextStream stream() { return TextStream(&progressController); }
    TextStream messageStream() { return TextStream(&messageController); }

    const RunnerSettings& settings() const { return m_settings; }

    void callMethodPopuniGFISve(const MyFileList& mandatory, const MyFileList& optional, const MyFileList& output);
    void callMethodPopuniGFIUzPrethodni(const MyFileList& mandatory, const MyFileList& optional,
                                        const MyFileList& output);
    void callMethodKonvertirajGFI(const MyFileList& mandatory, const MyFileList& output);
    void callMethodKonvertirajNPGFI(const MyFileList& mandatory, const MyFileList& output, const QString& period);
    void callMethodKonvertirajGFIVisestruko(const MyFileList& mandatory, const MyFileList& output);
    void callMethodKonvertirajNPGFIVisestruko(const MyFileList& mandatory, const MyFileList& output,
                                              const QString& period);

signals:
    // After the log is written and the progress text cleared, or when a folder
    // job ends early because its input folder is unset.
    void jobEnded();

private:
    struct Argument {
        QString flag;
        std::optional<QString> value;
    };
    struct FolderRun;

    std::shared_ptr<FolderRun> prepareFolderRun(const MyFileList& mandatory, std::size_t inputIndex,
                                                const MyFileList& output, const QString& logName);
    void runConverter(const QString& mode, const std::vector<Argument>& arguments, const QString& logName,
                      std::shared_ptr<FolderRun> run);
    void reportProgress(const FolderRun& run);
    void failJob(const QString& reason, const QString& logName, std::shared_ptr<FolderRun> run);
    void endJob(const QString& output, const QString& logName, const std::shared_ptr<FolderRun>& run);
    std::optional<QString> writeLog(const QString& logName, const QString& text, QStringList& reasons) const;
    QString workingFolderFor(const QString& mode) const;

    RunnerSettings m_settings;
    TextStreamController progressController;
    TextStreamController messageController;
};

} // namespace vetrano
