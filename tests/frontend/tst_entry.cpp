/*
 * Calls the application library from outside, as a host with and without a window-size plugin.
 * initTestCase loads the library and stores the entry function in m_create, which both tests then
 * use to build the application into a window of their own; if it fails, Qt Test does not run them.
 */
#include "support/FrontendTestSupport.h"

#include "AppEntry.h"

#include <QDate>
#include <QLabel>
#include <QLayout>
#include <QLibrary>
#include <QMainWindow>
#include <QTest>

using namespace vetrano::testing;

// Loads the built app.so the way the host does and builds the application
// through its one exported entry point.
class EntryTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void buildsIntoTheHostWindow();
    void limitsTheWindowWithoutAPlugin();

private:
    // Null until initTestCase has resolved the entry symbol.
    VetranoAppCreateFn m_create = nullptr;
    QLibrary m_library{QStringLiteral(VETRANO_APP_SO)};
};

void EntryTest::initTestCase()
{
    QCOMPARE(QFileInfo(m_library.fileName()).fileName(), QStringLiteral("app.so"));
    QVERIFY2(m_library.load(), qPrintable(m_library.errorString()));
    m_create = reinterpret_cast<VetranoAppCreateFn>(m_library.resolve(VETRANO_APP_ENTRY_SYMBOL));
    QVERIFY(m_create);
}

void EntryTest::buildsIntoTheHostWindow()
{
    QMainWindow window;
    RecordingWindowSize windowSize;
    const char* arguments[] = {"--ignored", "value"};
    QWidget* root = m_create(&window, 2, arguments, &windowSize, nullptr);
    QVERIFY(root);
    QCOMPARE(window.centralWidget(), root);
    QCOMPARE(window.windowTitle(), QStringLiteral("Vetrano GFI Tool"));
    window.resize(1280, 720);
    window.show();

    // The limits are waited for after the window is shown, and the minimum has to be asked for
    // before the maximum.
    QTRY_COMPARE(windowSize.requests.size(), std::size_t(2));
    QCOMPARE(windowSize.requests[0], (RecordingWindowSize::Request{"minimum", 800.0, 640.0}));
    QCOMPARE(windowSize.requests[1], (RecordingWindowSize::Request{"maximum", 1920.0, 1200.0}));

    QStringList texts;
    for (auto* label : root->findChildren<QLabel*>())
        texts << label->text();
    QVERIFY(texts.contains(QStringLiteral("Vetrano GFI Tool")));
    QVERIFY(texts.contains(QStringLiteral("Dobrodošli")));
    QVERIFY(texts.contains(QStringLiteral("U navigacijskom oknu s lijeve strane odaberite željeni način rada")));
}

void EntryTest::limitsTheWindowWithoutAPlugin()
{
    QWidget window;
    QWidget* root = m_create(&window, 0, nullptr, nullptr, nullptr);
    QVERIFY(root);
    QCOMPARE(root->parentWidget(), &window);
    // In a plain widget, which has no central widget, the root has to be placed in a layout so
    // that it follows the window's size.
    QVERIFY(window.layout() && window.layout()->indexOf(root) >= 0);
    window.show();
    // With no plugin given, the same limits of 800 x 640 and 1920 x 1200 are set on the host
    // window itself.
    QTRY_COMPARE(window.minimumSize(), QSize(800, 640));
    QTRY_COMPARE(window.maximumSize(), QSize(1920, 1200));
}

QTEST_MAIN(EntryTest)
#include "tst_entry.moc"
