// The desktop program reads what the real converter prints: a folder job with
// a damaged form, run on the bundled forms, comes out as the page shows it.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "service/JobOutcome.h"

using namespace vetrano;

class ContractTest : public QObject {
    Q_OBJECT

private slots:
    void aRealFolderJobReadsAsDeliveredAndFailedForms();
};

namespace {

QString runConverter(const QString& folder, const QStringList& arguments)
{
    QProcess converter;
    converter.setWorkingDirectory(folder);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), folder + QStringLiteral("/.cache"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), folder + QStringLiteral("/.data"));
    converter.setProcessEnvironment(environment);
    converter.start(QStringLiteral(VETRANO_CONVERT), arguments);
    if (!converter.waitForFinished(300000))
        return {};
    return QString::fromUtf8(converter.readAllStandardOutput());
}

} // namespace

void ContractTest::aRealFolderJobReadsAsDeliveredAndFailedForms()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString stari = dir.filePath(QStringLiteral("stari"));
    const QString novi = dir.filePath(QStringLiteral("novi"));
    QVERIFY(QDir().mkpath(stari) && QDir().mkpath(novi));
    const QString examples = QStringLiteral(VETRANO_EXAMPLES);
    const QStringList forms = {stari + QStringLiteral("/Prva.xls"), stari + QStringLiteral("/Pokvaren.xls"),
                               stari + QStringLiteral("/Druga.xls")};
    QVERIFY(QFile::copy(examples + QStringLiteral("/gfi/GFI-2022-prethodna.xls"), forms[0]));
    QVERIFY(QFile::copy(examples + QStringLiteral("/gfi/GFI-2022-prethodna.xls"), forms[2]));
    QFile damaged(forms[1]);
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    damaged.write("ovo nije obrazac");
    damaged.close();
    const QString blank = dir.filePath(QStringLiteral("prazan.xls"));
    QVERIFY(QFile::copy(examples + QStringLiteral("/gfi/GFI-2023-prazan.xls"), blank));

    const QString output = runConverter(dir.path(), {QStringLiteral("-mode"), QStringLiteral("pretvoriGFIMultiple"),
                                                     QStringLiteral("-in"), forms.join(QLatin1Char(',')),
                                                     QStringLiteral("-default"), blank, QStringLiteral("-o"), novi,
                                                     QStringLiteral("-izvjesce")});
    QVERIFY2(!output.isEmpty(), "the converter printed nothing");

    const JobOutcome outcome = readJobOutcome(output, forms);
    QCOMPARE(outcome.kind, JobOutcome::Kind::Partial);
    QCOMPARE(outcome.delivered, std::optional<int>(2));
    QCOMPARE(outcome.listed, std::optional<int>(3));
    QCOMPARE(outcome.forms.size(), std::size_t(3));
    QVERIFY(outcome.forms[0].converted);
    QVERIFY(!outcome.forms[1].converted);
    QVERIFY2(outcome.forms[1].cause.contains(QStringLiteral("Pokvaren.xls")), qPrintable(outcome.forms[1].cause));
    QVERIFY(outcome.forms[2].converted);
    QVERIFY(QFile::exists(reportPathFor(novi, true)));
    QVERIFY(QFile::exists(reportPathFor(novi + QStringLiteral("/Prva.xls"), false)));
    QCOMPARE(outcomeText(outcome), QStringLiteral("Konvertirano 2 od 3 obrazaca"));
}

QTEST_MAIN(ContractTest)
#include "tst_contract.moc"
