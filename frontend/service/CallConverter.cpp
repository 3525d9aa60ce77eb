#include "service/CallConverter.h"

#include "AppEntry.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>

namespace vetrano {

namespace {

const QString kExtension = QStringLiteral(".xls");

QString join(const QString& folder, const QString& name)
{
    const QChar separator = QDir::separator();
    if (folder.endsWith(separator) || folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + separator + name;
}

std::optional<QString> pathAt(const MyFileList& list, std::size_t index)
{
    if (index < list.size() && list[index] && list[index]->isSet())
        return list[index]->path;
    return std::nullopt;
}

std::optional<QString> presentText(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// Every entry counts, sub-folders too, and the extension test is exact:
// the converter only takes legacy workbooks named in lower case.
QStringList listWorkbooks(const QString& folder)
{
    QStringList paths;
    const QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& name : names) {
        const QString path = join(folder, name);
        if (path.endsWith(kExtension, Qt::CaseSensitive))
            paths << path;
    }
    return paths;
}

bool isListable(const QString& folder)
{
    const QFileInfo info(folder);
    return info.isDir() && info.isReadable() && info.isExecutable();
}

} // namespace

struct CallConverter::FolderRun {
    QDateTime startTime;
    QString inputFolder;
    QStringList inputFiles;
    std::optional<QString> outputFolder;
    QTimer* progressTimer = nullptr;
    std::optional<QString> joinedInputs;
};

RunnerSettings RunnerSettings::forApplication()
{
    RunnerSettings settings;
    settings.converterPath = CallConverter::getPath();
    settings.logFolder = CallConverter::getExeDir();
    const QString userData = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (!userData.isEmpty()) {
        settings.fallbackLogFolder = QDir::toNativeSeparators(userData);
        settings.workingFolder = join(settings.fallbackLogFolder, QStringLiteral("converter"));
    }
    return settings;
}

CallConverter::CallConverter(RunnerSettings settings, QObject* parent)
    : QObject(parent), m_settings(std::move(settings)), progressController(this), messageController(this)
{
}

CallConverter::~CallConverter() = default;

QString CallConverter::getExeDir()
{
    return QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
}

QString CallConverter::getPath()
{
#ifdef Q_OS_WIN
    const QString program = QStringLiteral("vetrano_convert.exe");
#else
    const QString program = QStringLiteral("vetrano_convert");
#endif
    const QString assets = join(join(join(getExeDir(), QStringLiteral("data")), QStringLiteral(VETRANO_APP_ASSET_FOLDER)),
                                QStringLiteral("assets"));
    return join(assets, program);
}

void CallConverter::run(ConverterJob job, const JobSlots& files)
{
    const JobSpec& spec = jobSpec(job);
    progressController.add(kStartProgressText);
    std::shared_ptr<FolderRun> folderRun;
    if (spec.inputFolderSlot) {
        folderRun = prepareFolderRun(files.mandatory, *spec.inputFolderSlot, files.output, spec.logName);
        if (!folderRun)
            return;
    }
    std::vector<Argument> arguments;
    for (const JobFlag& flag : spec.flags)
        arguments.push_back({flag.flag, valueOf(flag, files, folderRun.get())});
    runConverter(spec.mode, arguments, spec.logName, folderRun);
}

std::optional<QString> CallConverter::valueOf(const JobFlag& flag, const JobSlots& files, const FolderRun* run)
{
    switch (flag.from) {
    case JobFlag::From::Mandatory: return pathAt(files.mandatory, flag.position);
    case JobFlag::From::Optional: return pathAt(files.optional, flag.position);
    case JobFlag::From::Output: return pathAt(files.output, flag.position);
    case JobFlag::From::Period: return presentText(files.period);
    case JobFlag::From::FolderInputs: return run ? run->joinedInputs : std::nullopt;
    }
    return std::nullopt;
}

void CallConverter::callMethodPopuniGFISve(const MyFileList& mandatory, const MyFileList& optional,
                                           const MyFileList& output)
{
    run(ConverterJob::PopuniGFISve, {mandatory, optional, output, {}});
}

void CallConverter::callMethodPopuniGFIUzPrethodni(const MyFileList& mandatory, const MyFileList& optional,
                                                   const MyFileList& output)
{
    run(ConverterJob::PopuniGFIUzPrethodni, {mandatory, optional, output, {}});
}

void CallConverter::callMethodKonvertirajGFI(const MyFileList& mandatory, const MyFileList& output)
{
    run(ConverterJob::KonvertirajGFI, {mandatory, {}, output, {}});
}

void CallConverter::callMethodKonvertirajNPGFI(const MyFileList& mandatory, const MyFileList& output,
                                               const QString& period)
{
    run(ConverterJob::KonvertirajNPGFI, {mandatory, {}, output, period});
}

void CallConverter::callMethodKonvertirajGFIVisestruko(const MyFileList& mandatory, const MyFileList& output)
{
    run(ConverterJob::KonvertirajGFIVisestruko, {mandatory, {}, output, {}});
}

void CallConverter::callMethodKonvertirajNPGFIVisestruko(const MyFileList& mandatory, const MyFileList& output,
                                                         const QString& period)
{
    run(ConverterJob::KonvertirajNPGFIVisestruko, {mandatory, {}, output, period});
}

std::shared_ptr<CallConverter::FolderRun> CallConverter::prepareFolderRun(const MyFileList& mandatory,
                                                                          std::size_t inputIndex,
                                                                          const MyFileList& output,
                                                                          const QString& logName)
{
    auto run = std::make_shared<FolderRun>();
    run->startTime = m_settings.now();

    const std::optional<QString> input = pathAt(mandatory, inputIndex);
    if (!input) {
        progressController.add(QString());
        emit jobEnded(std::nullopt);
        return nullptr;
    }
    run->inputFolder = *input;
    if (!isListable(run->inputFolder)) {
        failJob(QStringLiteral("GREŠKA Ulazni direktorij nije moguće pročitati: %1").arg(run->inputFolder), logName,
                run);
        return nullptr;
    }
    run->inputFiles = listWorkbooks(run->inputFolder);
    run->outputFolder = pathAt(output, 0);
    if (!run->inputFiles.isEmpty())
        run->joinedInputs = run->inputFiles.join(QLatin1Char(','));
    return run;
}

void CallConverter::runConverter(const QString& mode, const std::vector<Argument>& arguments,
                                 const QString& logName, std::shared_ptr<FolderRun> run)
{
    QStringList list{QStringLiteral("-mode"), mode};
    for (const Argument& argument : arguments) {
        if (argument.value && !argument.value->isEmpty())
            list << argument.flag << *argument.value;
    }

    const QString program = m_settings.converterPath;
    qDebug().noquote() << "Converter:" << program;
    qDebug().noquote() << "Arguments:" << list.join(QLatin1Char(' '));

    if (run) {
        run->progressTimer = new QTimer(this);
        run->progressTimer->setInterval(m_settings.progressInterval);
        connect(run->progressTimer, &QTimer::timeout, this, [this, run] { reportProgress(*run); });
        run->progressTimer->start();
    }

    auto* process = new QProcess(this);
    process->setProgram(program);
    process->setArguments(list);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    const QString workingFolder = workingFolderFor(mode);
    if (!workingFolder.isEmpty())
        process->setWorkingDirectory(workingFolder);

    connect(process, &QProcess::finished, this, [this, process, logName, run] {
        const QString output = QString::fromUtf8(process->readAllStandardOutput());
        process->deleteLater();
        endJob(output, logName, run);
    });
    connect(process, &QProcess::errorOccurred, this, [this, process, program, logName, run](QProcess::ProcessError error) {
        // Every other error is followed by finished(), which ends the job.
        if (error != QProcess::FailedToStart)
            return;
        const QString reason = QStringLiteral("GREŠKA Konverter nije moguće pokrenuti: %1 (%2)")
                                   .arg(program, process->errorString());
        process->deleteLater();
        failJob(reason, logName, run);
    });
    process->start();
}

void CallConverter::reportProgress(const FolderRun& run)
{
    const QString watched = run.outputFolder.value_or(run.inputFolder);
    qsizetype done = 0;
    for (const QString& path : listWorkbooks(watched)) {
        const QFileInfo info(path);
        if (info.exists() && info.lastModified() >= run.startTime)
            ++done;
    }
    progressController.add(QStringLiteral("Konvertiranje %1 od %2").arg(done).arg(run.inputFiles.size()));
}

void CallConverter::failJob(const QString& reason, const QString& logName, std::shared_ptr<FolderRun> run)
{
    qDebug().noquote() << reason;
    endJob(reason, logName, run);
}

void CallConverter::endJob(const QString& output, const QString& logName, const std::shared_ptr<FolderRun>& run)
{
    JobOutcome outcome = readJobOutcome(output);
    QStringList reasons;
    if (const auto written = writeLog(logName, output, reasons)) {
        outcome.logPath = *written;
    } else {
        // The banner must not stay green when there is no log to read.
        outcome.kind = JobOutcome::Kind::Failure;
        outcome.logError =
            QStringLiteral("GREŠKA Dnevnik nije moguće zapisati: %1").arg(reasons.join(QStringLiteral("; ")));
    }

    messageController.add(outcome);
    QTimer::singleShot(m_settings.clearDelay, this, [this] { messageController.add(std::nullopt); });
    if (outcome.logError.isEmpty())
        qDebug().noquote() << "Log:" << outcome.logPath;
    else
        qDebug().noquote() << outcome.logError;

    if (run && run->progressTimer) {
        run->progressTimer->stop();
        run->progressTimer->deleteLater();
        run->progressTimer = nullptr;
    }
    progressController.add(QString());
    emit jobEnded(outcome);
}

std::optional<QString> CallConverter::writeLog(const QString& logName, const QString& text,
                                               QStringList& reasons) const
{
    for (const QString& folder : {m_settings.logFolder, m_settings.fallbackLogFolder}) {
        if (folder.isEmpty())
            continue;
        const QString path = join(folder, logName);
        if (!QDir().mkpath(folder)) {
            reasons << path;
            continue;
        }
        QSaveFile file(path);
        if (file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0 && file.commit())
            return path;
        reasons << QStringLiteral("%1 (%2)").arg(path, file.errorString());
    }
    return std::nullopt;
}

QString CallConverter::workingFolderFor(const QString& mode) const
{
    if (m_settings.workingFolder.isEmpty())
        return {};
    const QString folder = join(m_settings.workingFolder, mode);
    if (!QDir().mkpath(folder)) {
        qDebug().noquote() << "Working folder cannot be created, the converter keeps ours:" << folder;
        return {};
    }
    qDebug().noquote() << "Working folder:" << folder;
    return folder;
}

} // namespace vetrano
