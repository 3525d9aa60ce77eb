/*
 * Starts engines through a ViewController and checks what reaches the UI library. The recording
 * library keeps a static record, which the test finds once through its own QLibrary and empties
 * before each case; after a controller is built, the record shows the arguments and channels the
 * engine handed over. The tests then use those channels, the registrars and the lifetime of the
 * view. The failure cases build folders of their own and compare standard error with the one line
 * the controller writes.
 */
#include "HostTestSupport.h"
#include "RecordingUiLibrary.h"

#include "CommandLineArguments.h"
#include "Engine.h"
#include "ProjectDescription.h"
#include "ViewController.h"

#include <QLibrary>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

using namespace vetrano::host;
using namespace vetrano::host::testing;

namespace {

// Answers yes to a minimum and no to a maximum, so a test can tell that the answer it gets is the
// plug-in's own and was not made up on the way.
class RecordingWindowSize final : public vetrano::WindowSizePlugin {
public:
    void setMinimumSize(double width, double height, Answer answer) override
    {
        requests.push_back({QStringLiteral("minimum"), width, height});
        answer(true);
    }
    void setMaximumSize(double width, double height, Answer answer) override
    {
        requests.push_back({QStringLiteral("maximum"), width, height});
        answer(false);
    }

    struct Request {
        QString kind;
        double width;
        double height;
        // Lets QCOMPARE compare whole request lists, order included.
        bool operator==(const Request&) const = default;
    };
    std::vector<Request> requests;
};


} // namespace

// The engine loads the UI library named by the project from the program
// folder and starts it; the view controller owns both and reports failure.
class EngineTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void projectNamesTheDataFolder();
    void argumentsAfterTheProgramPathAsUtf8();

    void startsTheUiLibraryWithItsArgumentsAndSize();
    void startsWithNoListForNoArguments();
    void windowSizeRequestsReachTheRegisteredPlugin();
    void oneRegistrarPerPluginName();
    void releasingTheControllerDestroysTheView();

    void failsWithoutAUsableUiLibrary_data();
    void failsWithoutAUsableUiLibrary();

private:
    // Points at the static record inside the recording library, which owns it; nothing here
    // deletes it.
    RecordedStart* m_recorded = nullptr;
};

// QLibrary does not unload in its destructor, so the record stays valid after the local object is
// gone. The engine has to load the same library, or its calls would land in a record that is not
// read here.
void EngineTest::initTestCase()
{
    QLibrary recording(QStringLiteral(RECORDING_PROGRAM_FOLDER "/data/app.so"));
    QVERIFY2(recording.load(), qPrintable(recording.errorString()));
    auto start = reinterpret_cast<RecordedStartFn>(recording.resolve(RECORDING_UI_LIBRARY_SYMBOL));
    QVERIFY(start);
    m_recorded = start();
}

// Runs before each test function and each data row, so a count of 1 means one start within that
// case alone.
void EngineTest::init()
{
    *m_recorded = RecordedStart();
}

void EngineTest::projectNamesTheDataFolder()
{
    const ProjectDescription project = ProjectDescription::fromDataFolder(QStringLiteral("data"));
    QCOMPARE(QDir::fromNativeSeparators(project.assetsPath), QStringLiteral("data/app_assets"));
    QCOMPARE(QDir::fromNativeSeparators(project.uiLibraryPath), QStringLiteral("data/app.so"));
    QVERIFY(project.entrypointArguments.empty());
}

void EngineTest::argumentsAfterTheProgramPathAsUtf8()
{
    // Six entries go in and five come out: the program path is dropped, and the bytes that are not
    // valid UTF-8 become an empty string instead of vanishing, so "last" keeps its place.
    const char* argv[] = {"/opt/program", "-x", "Čćžšđ €", "", "\xff\xfe bad", "last"};
    const auto arguments = entrypointArgumentsFromArgv(6, argv);
    const std::vector<std::string> expected{"-x", "Čćžšđ €", "", "", "last"};
    QCOMPARE(arguments, expected);

    // With a count of 1 there is only the program path, whatever else the array holds.
    QVERIFY(entrypointArgumentsFromArgv(1, argv).empty());
}

void EngineTest::startsTheUiLibraryWithItsArgumentsAndSize()
{
    ProjectDescription project = ProjectDescription::fromDataFolder(QStringLiteral("data"));
    // Both must arrive unchanged: the engine does not interpret an option, and the letters outside
    // ASCII stay UTF-8.
    project.entrypointArguments = {"--ignored", "Čćžšđ"};

    ViewController controller(640, 480, project, QStringLiteral(RECORDING_PROGRAM_FOLDER));
    QVERIFY(controller.engine());
    QVERIFY(controller.view());
    QCOMPARE(controller.view()->objectName(), QStringLiteral("recordingRoot"));
    // The engine and its controller refer to one and the same widget, not to two views.
    QCOMPARE(controller.engine()->view(), controller.view());
    QCOMPARE(controller.view()->size(), QSize(640, 480));
    // Built on its own, to be embedded by the host window.
    QVERIFY(controller.view()->isWindow());
    QVERIFY(!controller.view()->isVisible());

    QCOMPARE(m_recorded->calls, 1);
    QCOMPARE(m_recorded->parent, nullptr);
    QCOMPARE(m_recorded->arguments, project.entrypointArguments);
    QVERIFY(m_recorded->windowSize);

    // The entry point runs once per engine.
    QTest::ignoreMessage(QtWarningMsg, "The UI library has already been started by this engine.");
    // The second run is turned away before it reaches the entry point, so it yields null and the
    // count stays at 1.
    QCOMPARE(controller.engine()->run(), nullptr);
    QCOMPARE(m_recorded->calls, 1);
}

void EngineTest::startsWithNoListForNoArguments()
{
    ViewController controller(10, 10, ProjectDescription::fromDataFolder(QStringLiteral("data")),
                              QStringLiteral(RECORDING_PROGRAM_FOLDER));
    QVERIFY(controller.view());
    QVERIFY(m_recorded->arguments.empty());
    // An empty list alone would not show this, since a non-null argv with argc 0 records the same;
    // the flag proves that a null pointer was passed.
    QVERIFY(m_recorded->argvWasNull);
}

void EngineTest::windowSizeRequestsReachTheRegisteredPlugin()
{
    ViewController controller(10, 10, ProjectDescription::fromDataFolder(QStringLiteral("data")),
                              QStringLiteral(RECORDING_PROGRAM_FOLDER));
    // This pointer was handed over at the start, before a plug-in could be registered. The UI
    // library keeps it, so it has to reach whatever plug-in is set later.
    vetrano::WindowSizePlugin* channel = m_recorded->windowSize;
    QVERIFY(channel);

    // Before any plug-in is registered a request is answered, and refused.
    QTest::ignoreMessage(QtWarningMsg,
                         "No window-size plug-in is registered; the minimum window size is not set.");
    QCOMPARE(ask(channel, true, 800.0, 640.0), std::optional<bool>(false));

    // Shared with the engine, so the requests can be read here after the engine has used the
    // plug-in.
    auto plugin = std::make_shared<RecordingWindowSize>();
    controller.engine()->registrarForPlugin("WindowSizePlugin")->setWindowSizePlugin(plugin);
    QCOMPARE(ask(channel, true, 800.0, 640.0), std::optional<bool>(true));
    QCOMPARE(ask(channel, false, 1920.5, 1200.0), std::optional<bool>(false));
    const std::vector<RecordingWindowSize::Request> expected{{QStringLiteral("minimum"), 800.0, 640.0},
                                                             {QStringLiteral("maximum"), 1920.5, 1200.0}};
    // The request refused before the registration is not replayed, and 1920.5 arrives unrounded:
    // rounding is left to the plug-in.
    QCOMPARE(plugin->requests, expected);
}

void EngineTest::oneRegistrarPerPluginName()
{
    ViewController controller(10, 10, ProjectDescription::fromDataFolder(QStringLiteral("data")),
                              QStringLiteral(RECORDING_PROGRAM_FOLDER));
    Engine* engine = controller.engine();
    PluginRegistrar* windowSize = engine->registrarForPlugin("WindowSizePlugin");
    // Asking again by the same name returns the same registrar, while another name gets one of its
    // own.
    QCOMPARE(engine->registrarForPlugin("WindowSizePlugin"), windowSize);
    QVERIFY(engine->registrarForPlugin("UrlLauncherPlugin") != windowSize);
    QCOMPARE(windowSize->view(), controller.view());
}

void EngineTest::releasingTheControllerDestroysTheView()
{
    auto controller = std::make_unique<ViewController>(10, 10, ProjectDescription::fromDataFolder(QStringLiteral("data")),
                                                       QStringLiteral(RECORDING_PROGRAM_FOLDER));
    // QPointer turns null when the widget is destroyed, which a raw pointer could not show.
    QPointer<QWidget> view = controller->view();
    QVERIFY(view);
    controller.reset();
    QVERIFY(!view);
}

void EngineTest::failsWithoutAUsableUiLibrary_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing") << QStringLiteral("missing");
    QTest::newRow("not a library") << QStringLiteral("garbage");
    QTest::newRow("no entry point") << QStringLiteral("no entry");
    QTest::newRow("no view") << QStringLiteral("no view");
}

// Each row breaks a later step of the start: no file, a file that does not load, a library without
// the entry point, and an entry point that returns null. All four must leave the controller
// without engine and view and print the same single line.
void EngineTest::failsWithoutAUsableUiLibrary()
{
    QFETCH(QString, kind);
    ProgramFolder folder;
    folder.makeAssetFolder();
    ProjectDescription project = ProjectDescription::fromDataFolder(QStringLiteral("data"));
    if (kind == QLatin1String("garbage"))
        folder.writeUiLibrary("this is not a shared library\n");
    else if (kind == QLatin1String("no entry"))
        folder.linkUiLibrary(QStringLiteral(LIBRARY_WITHOUT_ENTRY));
    else if (kind == QLatin1String("no view")) {
        // The link leads to the library loaded in initTestCase, so its call shows up in the same
        // record.
        folder.linkUiLibrary(QStringLiteral(RECORDING_PROGRAM_FOLDER "/data/app.so"));
        project.entrypointArguments = {RECORDING_UI_LIBRARY_NO_VIEW};
    }

    // Why the engine could not start goes to the debug output; the view alone
    // has nothing to say.
    if (kind != QLatin1String("no view"))
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("UI library")));
    // Has to exist before the controller, which reports the failure while it is being constructed.
    CapturedStandardError standardError;
    ViewController controller(1280, 720, project, folder.path());
    QVERIFY(!controller.engine());
    QVERIFY(!controller.view());
    QCOMPARE(standardError.lines(), QStringList{QStringLiteral("Failed to create view controller.")});
    // Only the last kind gets as far as the entry point; the other three fail before it, so
    // nothing is recorded.
    QCOMPARE(m_recorded->calls, kind == QLatin1String("no view") ? 1 : 0);
}

QTEST_MAIN(EngineTest)
#include "tst_engine.moc"
