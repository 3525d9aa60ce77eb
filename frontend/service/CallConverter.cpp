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

void CallConverter::callMethodPopuniGFISve(const MyFileList& mandatory, const MyFileList& optional,
                                           const MyFileList& output)
{
    progressController.add(kStartProgressText);
    runConverter(QStringLiteral("popuni"),
                 {{QStringLiteral("-default"), pathAt(mandatory, 0)},
                  {QStringLiteral("-rs"), pathAt(optional, 0)},
                  {QStringLiteral("-bil"), pathAt(optional, 1)},
                  {QStringLiteral("-rdg"), pathAt(optional, 2)},
                  {QStringLiteral("-dodatni"), pathAt(optional, 3)},
                  {QStringLiteral("-o"), pathAt(output, 0)}},
                 QStringLiteral("log_popunjavanjeGFI.txt"), nullptr);
}

void CallConverter::callMethodPopuniGFIUzPrethodni(const MyFileList& mandatory, const MyFileList& optional,
                                                   const MyFileList& output)
{
    progressController.add(kStartProgressText);
    runConverter(QStringLiteral("popuniUzPrethodno"),
                 {{QStringLiteral("-in"), pathAt(mandatory, 0)},
                  {QStringLiteral("-bil"), pathAt(optional, 0)},
                  {QStringLiteral("-rdg"), pathAt(optional, 1)},
                  {QStringLiteral("-dodatni"), pathAt(optional, 2)},
                  {QStringLiteral("-o"), pathAt(output, 0)}},
                 QStringLiteral("log_popunjavanjeGFIUzPrethodni.txt"), nullptr);
}

void CallConverter::callMethodKonvertirajGFI(const MyFileList& mandatory, const MyFileList& output)
{
    progressController.add(kStartProgressText);
    runConverter(QStringLiteral("pretvoriGFI"),
                 {{QStringLiteral("-in"), pathAt(mandatory, 0)},
                  {QStringLiteral("-default"), pathAt(mandatory, 1)},
                  {QStringLiteral("-o"), pathAt(output, 0)}},
                 QStringLiteral("log_convertGFI.txt"), nullptr);
}

void CallConverter::callMethodKonvertirajNPGFI(const MyFileList& mandatory, const MyFileList& output,
                                               const QString& period)
{
    progressController.add(kStartProgressText);
    runConverter(QStringLiteral("pretvoriNP"),
                 {{QStringLiteral("-default"), pathAt(mandatory, 0)},
                  {QStringLiteral("-in"), pathAt(mandatory, 1)},
                  {QStringLiteral("-o"), pathAt(output, 0)},
                  {QStringLiteral("-razdoblje"), presentText(period)}},
                 QStringLiteral("log_convertNP.txt"), nullptr);
}

void CallConverter::callMethodKonvertirajGFIVisestruko(const MyFileList& mandatory, const MyFileList& output)
{
    progressController.add(kStartProgressText);
    const QString logName = QStringLiteral("log_convertGFIMultiple.txt");
    auto run = prepareFolderRun(mandatory, 0, output, logName);
    if (!run)
        return;
    runConverter(QStringLiteral("pretvoriGFIMultiple"),
                 {{QStringLiteral("-in"), run->joinedInputs},
                  {QStringLiteral("-default"), pathAt(mandatory, 1)},
                  {QStringLiteral("-o"), run->outputFolder}},
                 logName, run);
}

void CallConverter::callMethodKonvertirajNPGFIVisestruko(const MyFileList& mandatory, const MyFileList& output,
                                                         const QString& period)
{
    progressController.add(kStartProgressText);
    const QString logName = QStringLiteral("log_convertNPMultiple.txt");
    auto run = prepareFolderRun(mandatory, 1, output, logName);
    if (!run)
        return;
    runConverter(QStringLiteral("pretvoriNPMultiple"),
                 {{QStringLiteral("-default"), pathAt(mandatory, 0)},
                  {QStringLiteral("-in"), run->joinedInputs},
                  {QStringLiteral("-o"), run->outputFolder},
                  {QStringLiteral("-razdoblje"), presentText(period)}},
                 logName, run);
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
        emit jobEnded();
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
    messageController.add(output);
    QTimer::singleShot(m_settings.clearDelay, this, [this] { messageController.add(std::nullopt); });

    QStringList reasons;
    if (const auto written = writeLog(logName, output, reasons)) {
        qDebug().noquote() << "Log:" << *written;
    } else {
        // The banner must not stay green when there is no log to read.
        const QString reason = QStringLiteral("GREŠKA Dnevnik nije moguće zapisati: %1").arg(reasons.join(QStringLiteral("; ")));
        qDebug().noquote() << reason;
        messageController.add(reason);
    }

    if (run && run->progressTimer) {
        run->progressTimer->stop();
        run->progressTimer->deleteLater();
        run->progressTimer = nullptr;
    }
    progressController.add(QString());
    emit jobEnded();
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
