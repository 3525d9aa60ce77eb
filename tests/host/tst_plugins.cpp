/*
 * Runs the window-size and URL-launcher plug-ins against an engine started with the recording UI
 * library. Each test gets a new controller in init(), registers what it needs with that engine,
 * and sends its requests through the channels the library was given at its start, as a real UI
 * library would. The effects are read from the widgets or from a receiver that stands in for the
 * system's URL handler.
 */
#include "HostTestSupport.h"
#include "RecordingUiLibrary.h"

#include "Engine.h"
#include "PluginRegistration.h"
#include "ViewController.h"
#include "plugins/url_launcher/UrlLauncherPlugin.h"
#include "plugins/window_size/WindowSizePlugin.h"

#include <QDesktopServices>
#include <QLibrary>
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>

#include <limits>
#include <memory>
#include <optional>

using namespace vetrano::host;

using vetrano::host::testing::ask;

namespace {


} // namespace

// Receives the URLs that QDesktopServices hands to the test's own scheme.
class UrlReceiver : public QObject {
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    // Has to be a slot that takes one QUrl, because QDesktopServices calls it by its name.
    void open(const QUrl& url) { urls << url; }
};

// The two plug-in libraries as the host registers them with an engine whose
// view the recording UI library built.
class PluginsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void windowSizeLimitsTheWindowTheViewIsIn();
    void windowSizeRefusesWhatItCannotApply();
    void urlLauncherOpensUrlsWithTheirHandler();
    void hostRegistersBoth();

private:
    RecordedStart* m_recorded = nullptr;
    std::unique_ptr<ViewController> m_controller;
};

// The library stays loaded when the local QLibrary goes, so the record can be read throughout the
// tests.
void PluginsTest::initTestCase()
{
    QLibrary recording(QStringLiteral(RECORDING_PROGRAM_FOLDER "/data/app.so"));
    QVERIFY2(recording.load(), qPrintable(recording.errorString()));
    auto start = reinterpret_cast<RecordedStartFn>(recording.resolve(RECORDING_UI_LIBRARY_SYMBOL));
    QVERIFY(start);
    m_recorded = start();
}

// The record is not emptied here: each start overwrites its channel pointers, and the running
// count of calls is not looked at. The pointers therefore have to be fetched anew in each test.
void PluginsTest::init()
{
    m_controller = std::make_unique<ViewController>(
        300, 200, ProjectDescription::fromDataFolder(QStringLiteral("data")), QStringLiteral(RECORDING_PROGRAM_FOLDER));
    QVERIFY(m_controller->view());
}

// Two of the tests destroy the view before the controller, so the controller has to cope with a
// view that is already gone.
void PluginsTest::cleanup()
{
    m_controller.reset();
}

void PluginsTest::windowSizeLimitsTheWindowTheViewIsIn()
{
    // Registered while the view is still on its own, as the host does.
    WindowSizePluginRegisterWithRegistrar(m_controller->engine()->registrarForPlugin("WindowSizePlugin"));

    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    // Adding the view to the layout makes it a child of this window. The plug-in was registered
    // earlier, so it has to look up the window at the time of each request.
    layout->addWidget(m_controller->view());
    window.resize(1000, 700);

    vetrano::WindowSizePlugin* channel = m_recorded->windowSize;
    // Sizes are rounded to the nearest pixel: 639.6 becomes 640 here, and 1200.4 becomes 1200 in
    // the next request.
    QCOMPARE(ask(channel, true, 800.0, 639.6), std::optional<bool>(true));
    QCOMPARE(ask(channel, false, 1920.0, 1200.4), std::optional<bool>(true));
    QCOMPARE(window.minimumSize(), QSize(800, 640));
    QCOMPARE(window.maximumSize(), QSize(1920, 1200));
    // The limits belong to the window around the view; the view itself stays unlimited.
    QCOMPARE(m_controller->view()->minimumSize(), QSize(0, 0));

    // Too small is raised to 800x640 and too large is cut to 1920x1200, which shows both limits in
    // effect.
    window.resize(300, 300);
    QCOMPARE(window.size(), QSize(800, 640));
    window.resize(4000, 3000);
    QCOMPARE(window.size(), QSize(1920, 1200));
}

void PluginsTest::windowSizeRefusesWhatItCannotApply()
{
    WindowSizePluginRegisterWithRegistrar(m_controller->engine()->registrarForPlugin("WindowSizePlugin"));
    QWidget* view = m_controller->view();
    vetrano::WindowSizePlugin* channel = m_recorded->windowSize;

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("asked for the size")));
    QCOMPARE(ask(channel, true, -1.0, 640.0), std::optional<bool>(false));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("asked for the size")));
    QCOMPARE(ask(channel, false, std::numeric_limits<double>::quiet_NaN(), 10.0), std::optional<bool>(false));
    // A negative size and one that is not a number are answered with false and leave the limits as
    // they were. The view is its own window here, so a limit would show on it.
    QCOMPARE(view->minimumSize(), QSize(0, 0));
    QCOMPARE(view->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));

    // Without limit in effect: as large as a widget may be.
    QCOMPARE(ask(channel, false, 1e12, 1e12), std::optional<bool>(true));
    // A size of 1e12 does not fit an int. It is accepted and held at Qt's own largest widget size.
    QCOMPARE(view->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));

    // The engine and its channel outlive the view here, and a request must still get its answer,
    // namely a refusal.
    delete view;
    QTest::ignoreMessage(QtWarningMsg, "The window-size plug-in has no view any more.");
    QCOMPARE(ask(channel, true, 800.0, 640.0), std::optional<bool>(false));
}

void PluginsTest::urlLauncherOpensUrlsWithTheirHandler()
{
    Engine* engine = m_controller->engine();
    QVERIFY(!engine->urlLauncher());
    UrlReceiver receiver;
    // From here on, URLs of this scheme go to the receiver instead of the system.
    QDesktopServices::setUrlHandler(QStringLiteral("vetrano-test"), &receiver, "open");
    // The UI library holds its channel from its start; before the plug-in is
    // registered nothing is opened.
    vetrano::UrlLauncher* channel = m_recorded->urlLauncher;
    QVERIFY(channel);
    QTest::ignoreMessage(QtWarningMsg, "No URL-launcher plug-in is registered; nothing is opened.");
    QVERIFY(!channel->launch(QUrl(QStringLiteral("vetrano-test:vrlo-rano"))));

    UrlLauncherPluginRegisterWithRegistrar(engine->registrarForPlugin("UrlLauncherPlugin"));
    const std::shared_ptr<UrlLauncher> launcher = engine->urlLauncher();
    QVERIFY(launcher);
    // Once through the plug-in and once through the channel held since the start; both have to
    // arrive, in this order.
    QVERIFY(launcher->launch(QUrl(QStringLiteral("vetrano-test:obrazac?godina=2024"))));
    QVERIFY(channel->launch(QUrl(QStringLiteral("vetrano-test:mapa"))));
    QCOMPARE(receiver.urls, (QList<QUrl>{QUrl(QStringLiteral("vetrano-test:obrazac?godina=2024")),
                                         QUrl(QStringLiteral("vetrano-test:mapa"))}));

    QTest::ignoreMessage(QtWarningMsg, "Not a URL to open: obrazac.xls");
    // A bare file name has no scheme. The second text has one, but its opening bracket is never
    // closed, so it does not parse as a URL.
    QVERIFY(!launcher->launch(QUrl(QStringLiteral("obrazac.xls"))));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Not a URL to open")));
    QVERIFY(!launcher->launch(QUrl(QStringLiteral("vetrano-test://[bad"))));
    QCOMPARE(receiver.urls.size(), 2);
    // Undone before the local receiver is destroyed, as the handler is registered for the whole
    // process.
    QDesktopServices::unsetUrlHandler(QStringLiteral("vetrano-test"));
}

void PluginsTest::hostRegistersBoth()
{
    Engine* engine = m_controller->engine();
    RegisterPlugins(*engine);
    QVERIFY(engine->urlLauncher());
    QCOMPARE(ask(m_recorded->windowSize, true, 400.0, 300.0), std::optional<bool>(true));
    // The view is not embedded, so the minimum lands on the view itself.
    QCOMPARE(m_controller->view()->minimumSize(), QSize(400, 300));
}

QTEST_MAIN(PluginsTest)
#include "tst_plugins.moc"
