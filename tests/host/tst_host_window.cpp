/*
 * Opens the host's windows on a real screen and checks placement, focus, size limits, closing and
 * failure. One program folder, linked to the real UI library at the start, serves the tests that
 * open the main window through openWindow(). The closing tests queue a close() on a timer and then
 * run the event loop, whose exit code tells what ended it: 0 is the window, 7 the test's own timer
 * and 99 the watchdog. The translation test needs a process without Qt translations when it begins
 * and installs them itself.
 */
#include "HostTestSupport.h"

#include "HostWindow.h"
#include "TopLevelWindow.h"
#include "ProjectDescription.h"
#include "QtTranslations.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <memory>

using namespace vetrano::host;
using namespace vetrano::host::testing;

// The main window with the real UI library, as the program opens it.
class HostWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void opensWithTheViewFillingIt();
    void placedInsideTheAvailableArea_data();
    void placedInsideTheAvailableArea();
    void closingReleasesTheViewAndEndsTheLoopWithZero();
    void closingWithoutQuitLeavesTheLoopRunning();
    void contentMayRefuseClosing();
    void failsWithoutTheUiLibrary();
    void qtTextsInCroatian();

private:
    std::unique_ptr<HostWindow> openWindow();
    static int runEventLoopUntilEnd();

    // The temporary folder lives as long as the test object, so the linked library stays in place
    // for each window opened.
    ProgramFolder m_program;
};

void HostWindowTest::initTestCase()
{
    // Otherwise Qt would itself end the loop with 0 when the last window closes. The closing tests
    // could then not tell SetQuitWhenClosed(true) from its absence.
    QApplication::setQuitOnLastWindowClosed(false);
    m_program.linkUiLibrary(QStringLiteral(APP_SO));
    m_program.makeAssetFolder();
}

// Gives null when the window does not open. QVERIFY is meant for functions that return nothing, so
// the check is left to the callers.
std::unique_ptr<HostWindow> HostWindowTest::openWindow()
{
    auto window = std::make_unique<HostWindow>(ProjectDescription::fromDataFolder(QStringLiteral("data")),
                                               m_program.path());
    if (!window->OpenWindow(QStringLiteral("vetrano_gfi_tool"), QPoint(10, 10), QSize(1280, 720)))
        return nullptr;
    return window;
}

// The exit code of the application's event loop; 99 if nothing ends it.
int HostWindowTest::runEventLoopUntilEnd()
{
    // A local timer: it is gone once exec() returns, so an unused timeout cannot end the loop of a
    // later test.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    watchdog.start(10000);
    return QCoreApplication::exec();
}

void HostWindowTest::placedInsideTheAvailableArea_data()
{
    // Relative to the screen's available area, whatever its size.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // With an available area of 1920x1080 at 0,0, "fits" is 1880x1040 at 10,10 and stays as it is.
    // A window that sticks out is moved first, and is made smaller only when it is larger than the
    // area.
    QTest::addColumn<QRect>("wanted");
    QTest::addColumn<QRect>("placed");
    const QRect fits(area.topLeft() + QPoint(10, 10), area.size() - QSize(40, 40));
    QTest::newRow("fits") << fits << fits;
    QTest::newRow("10 past the right edge")
        << QRect(area.left() + 10, area.top() + 10, area.width(), area.height() / 2)
        << QRect(area.left(), area.top() + 10, area.width(), area.height() / 2);
    // QRect::bottom() is the last row inside, top + height - 1. In an area of 1080 rows from 0
    // that is 1079: the wanted window covers rows 1059 to 1158, the placed one 980 to 1079, hence
    // the 99 for a height of 100.
    QTest::newRow("past the bottom") << QRect(area.left(), area.bottom() - 20, 100, 100)
                                     << QRect(area.left(), area.bottom() - 99, 100, 100);
    // Twice the area cannot fit at any position, so both the offset and the size give way and the
    // area itself remains.
    QTest::newRow("larger than the screen") << QRect(area.topLeft() + QPoint(10, 10), area.size() * 2) << area;
    // Moved 50 to the right and 5 down, with its size kept.
    QTest::newRow("left of the screen") << QRect(area.left() - 50, area.top() - 5, 100, 100)
                                        << QRect(area.topLeft(), QSize(100, 100));
}

void HostWindowTest::placedInsideTheAvailableArea()
{
    QFETCH(QRect, wanted);
    QFETCH(QRect, placed);
    QCOMPARE(insideAvailableArea(wanted), placed);
}

void HostWindowTest::opensWithTheViewFillingIt()
{
    auto host = openWindow();
    QVERIFY(host);
    QWidget* window = host->window();
    QVERIFY(window && window->isWindow() && window->isVisible());
    QCOMPARE(window->windowTitle(), QStringLiteral("vetrano_gfi_tool"));
    // As asked where the screen has room (the display test's screen has), else inside the screen.
    const QRect placed = insideAvailableArea(QRect(10, 10, 1280, 720));
    QCOMPARE(window->pos(), placed.topLeft());
    QCOMPARE(window->size(), placed.size());

    QWidget* view = host->viewController()->view();
    QVERIFY(view);
    QCOMPARE(view->parentWidget(), window);
    QCOMPARE(view->geometry(), window->rect());
    QVERIFY(view->isVisible());
    // A widget gets the keyboard focus only in an active window, so the focus check below has to
    // wait for this.
    QVERIFY(QTest::qWaitForWindowActive(window));
    // The focus may rest on the view or on any widget inside it; with no focus widget yet, both
    // halves are false and the check is repeated.
    QTRY_VERIFY(view == QApplication::focusWidget() || view->isAncestorOf(QApplication::focusWidget()));

    // The home page of the real UI library, and the limits it asks for
    // through the window-size plug-in.
    QStringList texts;
    for (auto* label : view->findChildren<QLabel*>())
        texts << label->text();
    QVERIFY(texts.contains(QStringLiteral("Dobrodošli")));
    // Repeated until it holds, since the limits may arrive after the window is shown.
    QTRY_COMPARE(window->minimumSize(), QSize(800, 640));
    QTRY_COMPARE(window->maximumSize(), QSize(1920, 1200));

    // First a size within the limits, then one below them: 500x500 is held at 800x640. In both
    // cases the view has to follow the window's real size.
    window->resize(1000, 700);
    QCOMPARE(view->geometry(), QRect(0, 0, 1000, 700));
    window->resize(500, 500);
    QCOMPARE(window->size(), QSize(800, 640));
    QCOMPARE(view->geometry(), QRect(0, 0, 800, 640));
}

void HostWindowTest::closingReleasesTheViewAndEndsTheLoopWithZero()
{
    auto host = openWindow();
    QVERIFY(host);
    host->SetQuitWhenClosed(true);
    QPointer<QWidget> window = host->window();
    QPointer<QWidget> view = host->viewController()->view();

    // Queued so that it runs inside the loop: an exit requested before exec() has no effect, and
    // the test would wait for the watchdog.
    QTimer::singleShot(0, window, [window] { window->close(); });
    QCOMPARE(runEventLoopUntilEnd(), 0);
    QVERIFY(!view);
    QVERIFY(!host->viewController());
    QVERIFY(!host->window());
    // Polled, unlike the view above: the window may still be waiting for its deletion when the
    // loop ends.
    QTRY_VERIFY(!window);
}

void HostWindowTest::closingWithoutQuitLeavesTheLoopRunning()
{
    auto host = openWindow();
    QVERIFY(host);
    QPointer<QWidget> view = host->viewController()->view();

    QWidget* window = host->window();
    QTimer::singleShot(0, window, [window] { window->close(); });
    // Ends the loop well after the close. Had the closing ended it, the code would be 0 and not 7.
    QTimer::singleShot(200, [] { QCoreApplication::exit(7); });
    QCOMPARE(runEventLoopUntilEnd(), 7);
    QVERIFY(!view);
    QVERIFY(!host->window());
}

namespace {

// Refuses to close until it is allowed to, as the UI library does while a conversion runs.
class RefusingContent : public QWidget {
public:
    explicit RefusingContent(int& asked) : m_asked(asked) {}
    bool allow = false;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        ++m_asked;
        if (allow)
            event->accept();
        else
            event->ignore();
    }

private:
    // The counter belongs to the test, which reads it after the window and its content are gone.
    int& m_asked;
};

} // namespace

void HostWindowTest::contentMayRefuseClosing()
{
    // The plain top-level window, without a UI library, so that the content can be a widget of the
    // test's own.
    TopLevelWindow host;
    QVERIFY(host.OpenWindow(QStringLiteral("vetrano_gfi_tool"), QPoint(10, 10), QSize(400, 300)));
    host.SetQuitWhenClosed(true);
    int asked = 0;
    auto* content = new RefusingContent(asked);
    host.EmbedChild(content);
    QPointer<QWidget> window = host.window();

    bool refused = false;
    // The result goes into a variable because a failed QVERIFY would only leave the lambda.
    // Capturing by reference works since the test stays in the loop until the window has closed.
    QTimer::singleShot(0, window, [&] {
        refused = !window->close() && window->isVisible() && host.window() == window;
        // The content closes the window itself once its work is done.
        content->allow = true;
        QTimer::singleShot(50, window, [window] { window->close(); });
    });
    QCOMPARE(runEventLoopUntilEnd(), 0);
    QVERIFY(refused);
    // One question for the refused close and one for the accepted; a close that bypassed the
    // content would leave 1.
    QCOMPARE(asked, 2);
    QVERIFY(!host.window());
    QTRY_VERIFY(!window);
}

void HostWindowTest::failsWithoutTheUiLibrary()
{
    ProgramFolder empty;
    HostWindow host(ProjectDescription::fromDataFolder(QStringLiteral("data")), empty.path());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("does not exist")));
    CapturedStandardError standardError;
    QVERIFY(!host.OpenWindow(QStringLiteral("vetrano_gfi_tool"), QPoint(10, 10), QSize(1280, 720)));
    QCOMPARE(standardError.lines(), QStringList{QStringLiteral("Failed to create view controller.")});
    QVERIFY(!host.window());
    QVERIFY(!host.viewController());
    // A failed opening must not leave a visible window behind, not even one that the host no
    // longer refers to.
    for (QWidget* widget : QApplication::topLevelWidgets())
        QVERIFY2(!widget->isVisible(), qPrintable(widget->windowTitle()));
}

void HostWindowTest::qtTextsInCroatian()
{
    // Has to come before the installation: it shows that the later difference is due to
    // installQtTranslations().
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
    QVERIFY(installQtTranslations());
    const QString cancel = QCoreApplication::translate("QPlatformTheme", "Cancel");
    const QString lookIn = QCoreApplication::translate("QFileDialog", "Look in:");
    // translate() returns the source text when it finds no translation, so a text that differs and
    // is not empty proves one was found, without fixing its wording.
    QVERIFY2(cancel != QLatin1String("Cancel") && !cancel.isEmpty(), qPrintable(cancel));
    QVERIFY2(lookIn != QLatin1String("Look in:") && !lookIn.isEmpty(), qPrintable(lookIn));
}

QTEST_MAIN(HostWindowTest)
#include "tst_host_window.moc"
