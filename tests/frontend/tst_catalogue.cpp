/*
 * Builds the conversion pages with buildConversionModes for a given year and checks their order,
 * file slots, period choices, runners and converter modes. Expected slots are written as SlotSpec
 * rows and turned into text by one describe overload, while the built lists go through the other,
 * so a slot test compares two strings. One test puts a whole MyHomePage on top of the catalogue to
 * see how often it asks for the date. The last ones leave the pages aside and check how Windows
 * export paths are placed in a Wine prefix and where that prefix comes from.
 */
#include "support/FrontendTestSupport.h"

#include "ModeCatalogue.h"
#include "MyHomePage.h"
#include "models/KalvexExports.h"

#include <QSet>
#include <QTest>

using namespace vetrano;
using namespace vetrano::testing;

namespace {

// An expected slot has no path on purpose: a page just built must not come with a file already
// chosen.
struct SlotSpec {
    QString label;
    MyFileType type;
};

// A slot that already has a path gets " path!" at its end, which the text of a SlotSpec does not
// have, so a prefilled slot fails the comparison. An empty list gives an empty text.
QString describe(const MyFileList& files)
{
    QStringList parts;
    for (const MyFileRef& file : files)
        parts << QStringLiteral("%1 [%2]%3").arg(file->label, toString(file->type), file->path ? " path!" : "");
    return parts.join(QStringLiteral(" | "));
}

// Must keep the same format and separator as the overload above, since slotsByPosition compares
// the two texts directly.
QString describe(const std::vector<SlotSpec>& specs)
{
    QStringList parts;
    for (const SlotSpec& slot : specs)
        parts << QStringLiteral("%1 [%2]").arg(slot.label, toString(slot.type));
    return parts.join(QStringLiteral(" | "));
}

} // namespace

class CatalogueTest : public QObject {
    Q_OBJECT

private slots:
    void sevenPagesInOrder();
    void slotsByPosition_data();
    void slotsByPosition();
    void periodChoicesFollowTheYear_data();
    void periodChoicesFollowTheYear();
    void pagesShareNoSlotsOrRunners();
    void featuresFollowThePageKind();
    void homePageReadsTheDateOnce();
    void windowsPathsInsideTheWinePrefix_data();
    void windowsPathsInsideTheWinePrefix();
    void winePrefixFromTheEnvironment();
};

void CatalogueTest::sevenPagesInOrder()
{
    const ConversionModes modes = buildConversionModes(2023, RunnerSettings{});
    const QStringList titles{"Dobrodošli",
                             "Popunjavanje GFI obrasca",
                             "Konvertiranje GFI obrasca",
                             "Konvertiranje GFI obrasca - višestruko",
                             "Konvertiranje NP GFI obrasca",
                             "Konvertiranje NP GFI obrasca - višestruko",
                             "O aplikaciji"};
    const QStringList descriptions{
        "U navigacijskom oknu s lijeve strane odaberite željeni način rada",
        "Koristeći podatke Vašeg informacijskog sustava automatski popunite GFI obrazac.",
        "Koristeći predani GFI obrazac prethodne godine, prilagodite ga za tekuću godinu.",
        "Koristeći predane GFI obrasce prethodne godine, prilagodite ih za tekuću godinu.",
        "Koristeći predani GFI NP obrazac prethodne godine, prilagodite ga za tekuću godinu.",
        "Koristeći predane GFI NP obrasce prethodne godine, prilagodite ih za tekuću godinu."};
    // Stops the test on a wrong count, so the loop below cannot index past the end of the list.
    QCOMPARE(modes.size(), std::size_t(7));
    for (int i = 0; i < 7; ++i) {
        QCOMPARE(modes[i]->title, titles[i]);
        // There are only six descriptions: the last page's text is merely required not to be
        // empty, after the loop.
        if (i < 6)
            QCOMPARE(modes[i]->description, descriptions[i]);
        QVERIFY(modes[i]->hasPreviousYearForm);
        QVERIFY(modes[i]->useKalvexCsv);
    }
    QVERIFY(!modes[6]->description.isEmpty());
    // The first and last pages convert nothing, so they must offer no slots at all.
    for (int i : {0, 6})
        QVERIFY(modes[i]->mandatoryFiles.empty() && modes[i]->optionalFiles.empty() && modes[i]->outputPaths.empty());
}

void CatalogueTest::slotsByPosition_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("mandatory");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("optional");

    using T = MyFileType;
    // Fixes the parameter type, so that the braced rows need not choose between the two describe
    // overloads.
    auto d = [](std::vector<SlotSpec> specs) { return describe(specs); };
    QTest::newRow("fill page")
        << 2023 << 1 << d({{"GFI Obrazac - predložak", T::xls}}) << d({{"Spremi kao", T::saveas}})
        << d({{"RefStr Podaci", T::csv}, {"Bilanca Podaci", T::csv}, {"RDG Podaci", T::csv}, {"Dodatni Podaci", T::csv}});
    // The labels count back from the build year: 2023 gives last year's form as 2023 - 2 = 2021
    // and the blank one as 2023 - 1 = 2022. The null QString() matches the empty text of a page
    // without optional slots, because Qt compares null and empty strings as equal.
    QTest::newRow("GFI, built in 2023")
        << 2023 << 2
        << d({{"GFI Obrazac - 2021. godina", T::xls}, {"GFI Prazan Obrazac - za 2022. godinu", T::xls}})
        << d({{"Spremi kao", T::saveas}}) << QString();
    QTest::newRow("GFI folder, built in 2023")
        << 2023 << 3
        << d({{"Direktorij GFI Obrasci - 2021. godina", T::dir}, {"GFI Prazan Obrazac - za 2022. godinu", T::xls}})
        << d({{"Spremi kao", T::dir}}) << QString();
    // On the NP pages the template comes before the previous form, the reverse of the GFI pages.
    // The texts are joined in list order, so swapping the slots fails the row.
    QTest::newRow("NP GFI, template first")
        << 2023 << 4
        << d({{"GFI NP Obrazac - predložak za 2022. godinu", T::xls}, {"GFI NP Obrazac - 2021. godina", T::xls}})
        << d({{"Spremi kao", T::saveas}}) << QString();
    QTest::newRow("NP GFI folder, template first")
        << 2023 << 5
        << d({{"GFI NP Obrazac - predložak za 2022. godinu", T::xls},
              {"Direktorij GFI NP Obrasci - 2021. godina", T::dir}})
        << d({{"Spremi kao", T::dir}}) << QString();
    // A second build year shows that the labels are computed and not fixed: 2030 gives 2028 and
    // 2029.
    QTest::newRow("GFI, built in 2030")
        << 2030 << 2
        << d({{"GFI Obrazac - 2028. godina", T::xls}, {"GFI Prazan Obrazac - za 2029. godinu", T::xls}})
        << d({{"Spremi kao", T::saveas}}) << QString();
    QTest::newRow("NP GFI folder, built in 2030")
        << 2030 << 5
        << d({{"GFI NP Obrazac - predložak za 2029. godinu", T::xls},
              {"Direktorij GFI NP Obrasci - 2028. godina", T::dir}})
        << d({{"Spremi kao", T::dir}}) << QString();
}

void CatalogueTest::slotsByPosition()
{
    QFETCH(int, year);
    QFETCH(int, page);
    QFETCH(QString, mandatory);
    QFETCH(QString, output);
    QFETCH(QString, optional);

    const ConversionModes modes = buildConversionModes(year, RunnerSettings{});
    const ConversionMode& mode = *modes.at(page);
    QCOMPARE(describe(mode.mandatoryFiles), mandatory);
    QCOMPARE(describe(mode.outputPaths), output);
    QCOMPARE(describe(mode.optionalFiles), optional);
}

void CatalogueTest::periodChoicesFollowTheYear_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<QStringList>("periods");
    // The choices are December of year - 2, then June and December of year - 1. The year 2000
    // gives 1998-12, 1999-06 and 1999-12, so the count also holds across the turn of the century.
    QTest::newRow("2023") << 2023 << QStringList{"2021-12", "2022-06", "2022-12"};
    QTest::newRow("2000") << 2000 << QStringList{"1998-12", "1999-06", "1999-12"};
}

void CatalogueTest::periodChoicesFollowTheYear()
{
    QFETCH(int, year);
    QFETCH(QStringList, periods);
    // The list is a temporary, but the range-for keeps it alive until the loop ends, so the
    // references to its pages stay valid.
    for (const auto& mode : buildConversionModes(year, RunnerSettings{})) {
        QCOMPARE(mode->periodItems, periods);
        // The latest period is the one selected at the start.
        QCOMPARE(mode->selectedPeriod, periods.last());
    }
}

void CatalogueTest::pagesShareNoSlotsOrRunners()
{
    const ConversionModes modes = buildConversionModes(2023, RunnerSettings{});
    // Slots and runners are told apart by address. That works because modes keeps every page alive
    // for the whole test, so no address can be used again for another object.
    QSet<const MyFile*> seen;
    QSet<const CallConverter*> runners;
    int saveSlots = 0;
    for (const auto& mode : modes) {
        runners.insert(&mode->runner());
        for (const MyFileList* list : {&mode->mandatoryFiles, &mode->optionalFiles, &mode->outputPaths}) {
            for (const MyFileRef& file : *list) {
                QVERIFY2(!seen.contains(file.get()), qPrintable(file->label));
                seen.insert(file.get());
                // The comparison counts as 1 or 0. Pages 1 to 5 have one such slot each, which
                // makes the 5 expected below.
                saveSlots += file->label == QLatin1String("Spremi kao");
            }
        }
    }
    QCOMPARE(saveSlots, 5);
    // A set drops duplicates, so seven entries for seven pages mean that no two pages share a
    // runner.
    QCOMPARE(runners.size(), 7);
}

void CatalogueTest::featuresFollowThePageKind()
{
    const ConversionModes modes = buildConversionModes(2023, RunnerSettings{});
    QList<int> fill;
    QList<int> np;
    QStringList runs;
    for (int i = 0; i < 7; ++i) {
        if (modes[i]->isFillPage())
            fill << i;
        if (modes[i]->isNpPage())
            np << i;
        runs << (modes[i]->run() ? modes[i]->run()->mode : QStringLiteral("<none>"));
    }
    QCOMPARE(fill, QList<int>{1});
    QCOMPARE(np, (QList<int>{4, 5}));
    QCOMPARE(runs, (QStringList{"<none>", "popuniUzPrethodno", "pretvoriGFI", "pretvoriGFIMultiple", "pretvoriNP",
                                "pretvoriNPMultiple", "<none>"}));
    // The mode is worked out when run() is called, not when the page is built: clearing the flag
    // on the finished page changes "popuniUzPrethodno" to "popuni".
    modes[1]->hasPreviousYearForm = false;
    QCOMPARE(modes[1]->run()->mode, QStringLiteral("popuni"));

    // The title is only shown: a page of another kind with a fill title gets nothing of the fill page.
    const PageRow infoRow{QStringLiteral("Popunjavanje NP GFI obrasca"), QString(), PageKind::Info, std::nullopt,
                          std::nullopt};
    // The title mentions both filling and NP, but the kind is Info and both optional parts of the
    // row are empty, so neither feature, no run and no job may appear.
    const ConversionMode info(infoRow, 2023, {});
    QVERIFY(!info.isFillPage());
    QVERIFY(!info.isNpPage());
    QVERIFY(!info.run());
    QVERIFY(!info.job({}, {}));
}

void CatalogueTest::homePageReadsTheDateOnce()
{
    FakeConverter converter;
    int reads = 0;
    AppEnvironment environment;
    environment.files = std::make_shared<FakeFiles>();
    environment.runnerSettings = converter.settings();
    environment.windowSize = std::make_shared<RecordingWindowSize>();
    // The counter is captured by reference, so it has to outlive the home page; it is declared
    // before it for that reason.
    environment.today = [&reads] {
        ++reads;
        // The first day of the year: the year of the local date counts.
        return QDate(2024, 1, 1);
    };

    MyHomePage home(environment);
    home.show();
    // Page 2 is visited twice, so a catalogue built again on a page change would show up as more
    // than one read.
    for (int index : {1, 2, 4, 2})
        home._setOdabraniConversionModeIndex(index);
    QCOMPARE(reads, 1);
    QCOMPARE(home.state().conversionModes.size(), std::size_t(7));
    // With today in 2024, the previous form is 2024 - 2 = 2022 and the latest period below is
    // December of 2023.
    QCOMPARE(home.conversionMode(2).mandatoryFiles.at(0)->label, QStringLiteral("GFI Obrazac - 2022. godina"));
    QCOMPARE(home.conversionMode(4).selectedPeriod, QStringLiteral("2023-12"));
}

// The onDisk column decides what the test creates first: nothing when empty, only folders when it
// ends with a slash, otherwise a file with its folders.
void CatalogueTest::windowsPathsInsideTheWinePrefix_data()
{
    QTest::addColumn<QString>("windowsPath");
    QTest::addColumn<QString>("onDisk");
    QTest::addColumn<QString>("expected");

    // The drive letter becomes a drive_c folder and the backslashes become slashes; with nothing
    // on disk to match, the names keep the spelling they were asked for.
    QTest::newRow("nothing there yet") << "c:\\KALVEX\\EXPORT\\GFI_POD_BIL.csv" << QString()
                                       << "drive_c/KALVEX/EXPORT/GFI_POD_BIL.csv";
    // Names that exist on disk win over the spelling asked for, at each level of the path.
    QTest::newRow("names on disk in another case")
        << "c:\\KALVEX\\EXPORT\\GFI_POD_RDG.csv" << "drive_c/Kalvex/export/gfi_pod_rdg.CSV"
        << "drive_c/Kalvex/export/gfi_pod_rdg.CSV";
    // Each level is matched on its own: the folders take their spelling from the disk, while the
    // missing file keeps the one asked for.
    QTest::newRow("only the folders exist") << "C:\\KALVEX\\EXPORT\\GFI_POD_DOP.csv" << "drive_c/kalvex/Export/"
                                            << "drive_c/kalvex/Export/GFI_POD_DOP.csv";
    QTest::newRow("another drive") << "d:\\Izvoz\\bil.csv" << QString() << "drive_d/Izvoz/bil.csv";
}

void CatalogueTest::windowsPathsInsideTheWinePrefix()
{
    QFETCH(QString, windowsPath);
    QFETCH(QString, onDisk);
    QFETCH(QString, expected);

    QTemporaryDir prefix;
    if (!onDisk.isEmpty()) {
        const QString path = prefix.filePath(onDisk);
        // For a file, only its parent folder is created here; the file itself follows below.
        QVERIFY(QDir().mkpath(onDisk.endsWith('/') ? path : QFileInfo(path).path()));
        if (!onDisk.endsWith('/'))
            QVERIFY(QFile(path).open(QIODevice::WriteOnly));
    }
    QCOMPARE(hostPathOfWindowsPath(windowsPath, prefix.path()), prefix.filePath(expected));
    // Without a prefix, on Windows, the path is used as it stands.
    QCOMPARE(hostPathOfWindowsPath(windowsPath, QString()), windowsPath);
}

// WINEPREFIX goes before HOME, and without it the prefix is the .wine folder in HOME. On Windows
// there is no prefix.
void CatalogueTest::winePrefixFromTheEnvironment()
{
#ifdef Q_OS_WIN
    QVERIFY(defaultWinePrefix().isEmpty());
#else
    // The variables belong to the whole process, so their values are kept here to be put back
    // after the checks.
    const QByteArray oldPrefix = qgetenv("WINEPREFIX");
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", "/home/ana");
    qputenv("WINEPREFIX", "/srv/wine/kalvex");
    QCOMPARE(defaultWinePrefix(), QStringLiteral("/srv/wine/kalvex"));
    qunsetenv("WINEPREFIX");
    QCOMPARE(defaultWinePrefix(), QStringLiteral("/home/ana/.wine"));
    qputenv("HOME", oldHome);
    // An unset variable also reads as empty, and it is then left unset instead of being set to an
    // empty text.
    if (!oldPrefix.isEmpty())
        qputenv("WINEPREFIX", oldPrefix);

    // The third export is the additional data one. When the first argument is false, the slots are
    // left without paths.
    const MyFileList files = kalvexCsvFiles(true, QStringLiteral("/home/ana/.wine"));
    QCOMPARE(files.at(2)->path, std::optional<QString>(QStringLiteral("/home/ana/.wine/drive_c/KALVEX/EXPORT/GFI_POD_DOP.csv")));
    QVERIFY(!kalvexCsvFiles(false, QStringLiteral("/home/ana/.wine")).at(0)->path);
#endif
}

QTEST_MAIN(CatalogueTest)
#include "tst_catalogue.moc"
