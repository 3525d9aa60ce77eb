// Renders the front end's pages offscreen to PNG files, so that the look can
// be reviewed without a display. Jobs run against a stand-in converter script
// in a temporary folder. Usage: render_pages OUTPUT_FOLDER
#include "MyApp.h"
#include "MyHomePage.h"
#include "widgets/ConversionMode.h"
#include "widgets/Controls.h"
#include "widgets/LogViewer.h"
#include "widgets/ResultLine.h"

#include <QApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <cstdio>

using namespace vetrano;

namespace {

// Answers every picker with a plausible path instead of opening a dialog.
class ScriptedFiles : public Files {
public:
    // Each override calls answer before it returns, so whoever asked for a path has it at once and
    // no event loop has to run. The paths are only text here, and this class doesn't create the
    // files.
    void getCsvFilePath(QWidget*, const QString&, Answer answer) override
    {
        answer(QStringLiteral("/home/racunovodstvo/izvoz/bilanca.csv"));
    }
    void getExcelFilePath2(QWidget*, const QString&, Answer answer) override
    {
        answer(QStringLiteral("/home/racunovodstvo/GFI_2023.xls"));
    }
    void setOutputPath(QWidget*, const QString&, Answer answer) override
    {
        answer(QStringLiteral("/home/racunovodstvo/GFI_2024.xls"));
    }
    void getDirectoryPath2(QWidget*, const QString&, Answer answer) override
    {
        answer(QStringLiteral("/home/racunovodstvo/obrasci"));
    }
};

// Replaces whatever the file held before. The folder must already exist, because QFile does not
// create missing ones, which is why mkpath comes before the writes into new folders below.
bool writeFile(const QString& path, const QByteArray& text, bool executable = false)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(text);
    file.close();
    // The execute bit is what lets the script be started directly by its path.
    return !executable || file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Runs a local event loop for the given time instead of sleeping, so that layout, painting, timers
// and other events that fall due on this thread are handled meanwhile.
void settle(int ms = 150)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char** argv)
{
    // Has to happen before QApplication is constructed, since that is when Qt picks its platform
    // plugin. A value already set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: render_pages OUTPUT_FOLDER\n");
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(output);

    // Declared before the application window, so it is destroyed after it: the folder is deleted
    // only once nothing in the window can still use it.
    QTemporaryDir scratch;
    const QString reply = scratch.filePath(QStringLiteral("reply.txt"));
    const QString release = scratch.filePath(QStringLiteral("release"));
    RunnerSettings settings;
    settings.converterPath = scratch.filePath(QStringLiteral("vetrano_convert"));
    settings.logFolder = scratch.path();
    settings.workingFolder = scratch.filePath(QStringLiteral("work"));
    settings.clearDelay = std::chrono::minutes(5);
    // The script waits until the release file exists, looking every 0.05 seconds, and then prints
    // the reply file. Writing release thus decides when a job may end, and reply decides what it
    // says. The quotes keep paths with spaces whole.
    const QString script = QStringLiteral("#!/bin/sh\nwhile [ ! -f '%1' ]; do sleep 0.05; done\ncat '%2'\n").arg(release, reply);
    if (!writeFile(settings.converterPath, script.toUtf8(), true)) {
        std::fprintf(stderr, "cannot write the stand-in converter\n");
        return 1;
    }

    AppEnvironment environment;
    environment.files = std::make_shared<ScriptedFiles>();
    environment.today = [] { return QDate::currentDate(); };
    environment.runnerSettings = settings;
    // The accounting program under Wine, with one of its three exports written.
    const QString wine = scratch.filePath(QStringLiteral("wine"));
    QDir().mkpath(wine + QStringLiteral("/drive_c/KALVEX/EXPORT"));
    writeFile(wine + QStringLiteral("/drive_c/KALVEX/EXPORT/GFI_POD_BIL.csv"), "1;2;3\n");
    environment.winePrefix = wine;
    MyApp app(environment);
    app.resize(1280, 720);
    app.show();
    MyHomePage& home = *app.homePage();

    int failures = 0;
    // A picture that can't be saved is counted and the run goes on, so one failure doesn't cost
    // the remaining pictures; the count decides the exit code.
    auto shoot = [&](const QString& name) {
        settle();
        const QString path = QDir(output).filePath(name + QStringLiteral(".png"));
        if (app.grab().save(path)) {
            QTextStream(stdout) << path << '\n';
        } else {
            ++failures;
            QTextStream(stderr) << "cannot write " << path << '\n';
        }
    };
    // As the user sees the page after pressing the button at its foot.
    auto showFoot = [&home] {
        // The scroll bar's maximum is right only once the page has been laid out at its present
        // size, so events are handled before it is read.
        settle();
        auto* page = home.screen()->findChild<QScrollArea*>();
        page->verticalScrollBar()->setValue(page->verticalScrollBar()->maximum());
    };
    // Looks the button up at each call, so that it comes from the screen shown at that moment and
    // not from an earlier one.
    auto button = [&home] { return home.screen()->findChild<StartButton*>(QStringLiteral("startButton")); };
    // Runs one job on the selected page, so the index must be set first. The old release file is
    // removed before the click, or the script would print at once, and jobEnded is connected
    // before the job starts.
    auto runJob = [&](const QByteArray& converterOutput) {
        QFile::remove(release);
        writeFile(reply, converterOutput);
        CallConverter& runner = home.conversionMode(home.state().selectedIndex).runner();
        QEventLoop ended;
        QObject::connect(&runner, &CallConverter::jobEnded, &ended, &QEventLoop::quit);
        button()->click();
        // An empty file is enough, as the script only tests that it exists.
        writeFile(release, {});
        // Bounds the wait to 20 seconds if jobEnded never comes. With the loop as receiver, the
        // timer is dropped when the loop goes out of scope.
        QTimer::singleShot(20000, &ended, &QEventLoop::quit);
        ended.exec();
    };

    shoot(QStringLiteral("01_home_welcome"));

    home._setOdabraniConversionModeIndex(1);
    shoot(QStringLiteral("02_fill_page"));
    home.conversionMode(1).hasPreviousYearForm = false;
    // The same index is selected again after the flag changes, so that the next picture shows the
    // page under the new value.
    home._setOdabraniConversionModeIndex(1);
    shoot(QStringLiteral("03_fill_page_blank_template"));
    // Put back because later pictures use mode 1 again.
    home.conversionMode(1).hasPreviousYearForm = true;

    ConversionMode& gfi = home.conversionMode(2);
    gfi.mandatoryFiles[0]->path = QStringLiteral("/home/racunovodstvo/predano/GFI_2023_Trgovina_d.o.o.xls");
    gfi.outputPaths[0]->path = QStringLiteral("/home/racunovodstvo/GFI_2024_Trgovina_d.o.o._konvertirani_konacni.xls");
    home._setOdabraniConversionModeIndex(2);
    shoot(QStringLiteral("04_gfi_page_chosen_file"));

    // The steps of runJob are spelled out here because the picture of the running page must be
    // taken between the click and the writing of release.
    QFile::remove(release);
    writeFile(reply, "SUCCESS\n");
    button()->click();
    shoot(QStringLiteral("05_gfi_page_running"));
    writeFile(release, {});
    {
        // No event loop runs between writing release and this connection, so an end reported
        // through this thread's events is not missed.
        QEventLoop ended;
        QObject::connect(&gfi.runner(), &CallConverter::jobEnded, &ended, &QEventLoop::quit);
        QTimer::singleShot(20000, &ended, &QEventLoop::quit);
        ended.exec();
    }
    shoot(QStringLiteral("06_banner_success"));

    runJob("GREŠKA Nije odabrana izlazna putanja\r\n");
    shoot(QStringLiteral("07_banner_failure"));

    home._setOdabraniConversionModeIndex(3);
    shoot(QStringLiteral("08_gfi_folder_page"));
    home._setOdabraniConversionModeIndex(4);
    shoot(QStringLiteral("09_np_page"));
    home._setOdabraniConversionModeIndex(6);
    shoot(QStringLiteral("10_about_page"));

    app.resize(800, 640);
    home._setOdabraniConversionModeIndex(1);
    shoot(QStringLiteral("11_fill_page_smallest_window"));
    app.resize(1280, 720);

    // What a job leaves below the banner. The forms lie in the scratch folder,
    // so that the buttons that open them are live.
    const QString forms = scratch.filePath(QStringLiteral("Obrasci"));
    QDir().mkpath(forms + QStringLiteral("/2023"));
    QDir().mkpath(forms + QStringLiteral("/2024"));
    const QString saved = forms + QStringLiteral("/2024/GFI 2024 Trgovina d.o.o..xls");
    writeFile(saved, "x");
    gfi.outputPaths[0]->path = saved;
    home._setOdabraniConversionModeIndex(2);
    // GREŠKA comes first but SUCCESS is the last line, unlike the reply for picture 07, which has
    // no SUCCESS at all.
    runJob("GREŠKA Nema Excel aplikacije\ncurrently on AOP 1, red 9 column 7\naop 2 formula\nSUCCESS\n");
    shoot(QStringLiteral("12_result_line_success"));

    const QString old = forms + QStringLiteral("/2023");
    for (const char* name : {"Trgovina d.o.o..xls", "Pokvaren.xls", "Usluge j.d.o.o..xls", "Obrt Horvat, Ana.xls"})
        writeFile(old + QLatin1Char('/') + QLatin1String(name), "x");
    ConversionMode& folderPage = home.conversionMode(3);
    folderPage.mandatoryFiles[0]->path = old;
    folderPage.mandatoryFiles[1]->path = forms + QStringLiteral("/GFI 2024 prazan.xls");
    folderPage.outputPaths[0]->path = forms + QStringLiteral("/2024");
    home._setOdabraniConversionModeIndex(3);
    // One arg call fills all three %1 markers with the old folder. The lines tell of one form
    // done, Pokvaren.xls failing, and another done, which matches the 2 of 3 in the summary.
    runJob(QStringLiteral("GREŠKA Nema Excel aplikacije\n"
                          "currently on AOP 1, red 9 column 7\n"
                          "currently on AOP 2, red 10 column 7\n"
                          "aop 2 formula\n"
                          "GREŠKA Datoteka %1/Pokvaren.xls nije ispravan .xls obrazac: LibreOffice je ne može otvoriti\n"
                          "GREŠKA Nije pronadena datoteka: %1/Pokvaren.xls\n"
                          "currently on AOP 1, red 9 column 7\n"
                          "currently on AOP 2, red 10 column 7\n"
                          "aop 2 formula\n"
                          "Konvertirano 2 od 3 obrazaca\n"
                          "GREŠKA Nisu konvertirani: %1/Pokvaren.xls\n")
               .arg(old)
               .toUtf8());
    shoot(QStringLiteral("13_amber_folder_outcome"));

    auto* line = home.screen()->findChild<ResultLine*>(QStringLiteral("resultLine"));
    line->findChild<QPushButton*>(QStringLiteral("showLogButton"))->click();
    settle();
    // Asked for only after the click has been handled; a null viewer counts as a failed picture.
    LogViewer* viewer = line->logViewer();
    const QString viewerPath = QDir(output).filePath(QStringLiteral("14_log_viewer.png"));
    // The viewer is grabbed by itself, whereas shoot grabs the main window.
    if (viewer && viewer->grab().save(viewerPath)) {
        QTextStream(stdout) << viewerPath << '\n';
    } else {
        ++failures;
        QTextStream(stderr) << "cannot write " << viewerPath << '\n';
    }
    if (viewer)
        viewer->close();

    // Resizing comes before showFoot because the scroll range depends on the window's height.
    app.resize(800, 640);
    showFoot();
    shoot(QStringLiteral("15_amber_folder_outcome_smallest_window"));
    app.resize(1280, 720);

    const QString filled = forms + QStringLiteral("/2024/GFI 2024 Trgovina d.o.o. popunjen.xls");
    writeFile(filled, "x");
    // Reuses the form written for picture 12, so this path names a file that exists.
    home.screen()->previousYearMandatoryFiles[0]->path = saved;
    home.conversionMode(1).outputPaths[0]->path = filled;
    home._setOdabraniConversionModeIndex(1);
    runJob("RefStr not found\n"
           "GREŠKA Nijedna AOP oznaka iz /izvoz/GFI_POD_RDG.csv nije na listu RDG: provjerite je li odabrana prava datoteka\n"
           "GREŠKA Obrazac je spremljen, ali nije potpuno popunjen: provjerite poruke iznad\n");
    showFoot();
    shoot(QStringLiteral("16_amber_incomplete_fill"));

    // Exit code 1 means at least one picture was not saved, or earlier that the script could not
    // be written; 2 is a missing argument.
    return failures == 0 ? 0 : 1;
}
