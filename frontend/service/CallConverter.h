#pragma once

#include "models/MyFile.h"
#include "service/ConverterJob.h"
#include "service/JobOutcome.h"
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

// The message stream's values: a job's outcome, or absent when nothing is to be shown.
using OutcomeValue = std::optional<JobOutcome>;
using OutcomeStreamController = StreamController<OutcomeValue>;
using OutcomeStream = Stream<OutcomeValue>;

// Runs one converter job at a time per call and reports it on two streams:
// progress (start text, folder counts, then the empty text) and the message
// (the job's outcome with the converter's whole output, then an absent value
// after the clear delay).
class CallConverter : public QObject {
    Q_OBJECT

public:
    explicit CallConverter(RunnerSettings settings, QObject* parent = nullptr);
    ~CallConverter() override;

    static QString getExeDir();
    static QString getPath();

    TextStream stream() { return TextStream(&progressController); }
    OutcomeStream messageStream() { return OutcomeStream(&messageController); }

    const RunnerSettings& settings() const { return m_settings; }

    // Every job goes through here, driven by the job's row of the runner's table.
    void run(ConverterJob job, const JobSlots& files);

    void callMethodPopuniGFISve(const MyFileList& mandatory, const MyFileList& optional, const MyFileList& output);
    void callMethodPopuniGFIUzPrethodni(const MyFileList& mandatory, const MyFileList& optional,
                                        const MyFileList& output);
    void callMethodKonvertirajGFI(const MyFileList& mandatory, const MyFileList& output);
    void callMethodKonvertirajNPGFI(const MyFileList& mandatory, const MyFileList& output, const QString& period);
    void callMethodKonvertirajGFIVisestruko(const MyFileList& mandatory, const MyFileList& output);
    void callMethodKonvertirajNPGFIVisestruko(const MyFileList& mandatory, const MyFileList& output,
                                              const QString& period);

signals:
    // After the log is written and the progress text cleared, with the job's
    // outcome; absent when a folder job ends early because its input folder is unset.
    void jobEnded(const vetrano::OutcomeValue& outcome);

private:
    struct Argument {
        QString flag;
        std::optional<QString> value;
    };
    struct FolderRun;

    std::shared_ptr<FolderRun> prepareFolderRun(const MyFileList& mandatory, std::size_t inputIndex,
                                                const MyFileList& output, const QString& logName);
    static std::optional<QString> valueOf(const JobFlag& flag, const JobSlots& files, const FolderRun* run);
    void runConverter(const QString& mode, const std::vector<Argument>& arguments, const QString& logName,
                      std::shared_ptr<FolderRun> run);
    void reportProgress(const FolderRun& run);
    void failJob(const QString& reason, const QString& logName, std::shared_ptr<FolderRun> run);
    void endJob(const QString& output, const QString& logName, const std::shared_ptr<FolderRun>& run);
    std::optional<QString> writeLog(const QString& logName, const QString& text, QStringList& reasons) const;
    QString workingFolderFor(const QString& mode) const;

    RunnerSettings m_settings;
    TextStreamController progressController;
    OutcomeStreamController messageController;
};

} // namespace vetrano
