#include "support/FrontendTestSupport.h"

#include "Theme.h"
#include "files/Files.h"
#include "models/MyFile.h"
#include "widgets/Controls.h"
#include "widgets/MyFileItem.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace vetrano;
using namespace vetrano::testing;

Q_DECLARE_METATYPE(MyFileType)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

QColor pixel(QWidget& widget, QPoint at)
{
    return widget.grab().toImage().pixelColor(at);
}

// Everything that tells an unset card from a set one.
struct Look {
    QString path;
    CircleIconButton::Icon icon;
    QColor circle;
    bool clearShown;
    QColor border;
    bool operator==(const Look&) const = default;
};

Look lookOf(MyFileItem& card)
{
    auto* choose = card.findChild<CircleIconButton*>(QStringLiteral("chooseButton"));
    auto* clear = card.findChild<CircleIconButton*>(QStringLiteral("clearButton"));
    return {card.findChild<FitLabel*>(QStringLiteral("pathLine"))->text(), choose->icon(), choose->color(),
            !clear->isHidden(), pixel(card, {0, MyFileItem::boxHeight / 2})};
}

const Look kUnsetLook{QStringLiteral("Nije odabrano"), CircleIconButton::Icon::Add, theme::lightBlue, false,
                      theme::lightBlue};

Look setLook(const QString& shortPath)
{
    return {shortPath, CircleIconButton::Icon::Check, theme::lightGreen, true, theme::lightGreen};
}

void click(QWidget& card, const char* button)
{
    auto* target = card.findChild<CircleIconButton*>(QLatin1String(button));
    QVERIFY(target);
    QVERIFY(target->isVisible());
    QTest::mouseClick(target, Qt::LeftButton);
}

QFileDialog* openDialog()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

} // namespace

class CardTest : public QObject {
    Q_OBJECT

private slots:
    void shortPathForms_data();
    void shortPathForms();
    void slotKindsAndSetState();
    void unsetAndSetLooks();
    void chooseUsesThePickerOfTheKind_data();
    void chooseUsesThePickerOfTheKind();
    void cancelKeepsThePath();
    void clearAndChooseAgain();
    void longNameShrinksInsteadOfBeingCut();
    void openDialogs_data();
    void openDialogs();
    void saveDialogTakesTheNameAsTyped();
    void folderDialog();
};

void CardTest::shortPathForms_data()
{
    QTest::addColumn<std::optional<QString>>("path");
    QTest::addColumn<QString>("shown");
    QTest::newRow("unset") << std::optional<QString>() << "Nije odabrano";
    QTest::newRow("empty text counts as unset") << std::optional<QString>(QString()) << "Nije odabrano";
    QTest::newRow("Windows file") << std::optional<QString>("C:\\Obrasci\\gfi_2022.xls") << ".../gfi_2022.xls";
    QTest::newRow("Windows folder") << std::optional<QString>("C:\\Obrasci\\Novi") << ".../Novi";
    QTest::newRow("drive root") << std::optional<QString>("C:\\") << ".../";
    QTest::newRow("POSIX file") << std::optional<QString>("/home/ana/obrasci/np 2022.xls") << ".../np 2022.xls";
    QTest::newRow("trailing separator") << std::optional<QString>("/home/ana/obrasci/") << ".../";
    QTest::newRow("mixed separators") << std::optional<QString>("C:\\Obrasci/2022\\a.xls") << ".../a.xls";
    QTest::newRow("no separator at all") << std::optional<QString>("result") << ".../result";
    QTest::newRow("Croatian letters") << std::optional<QString>("C:\\Računi\\Đurđa ščž.xls") << ".../Đurđa ščž.xls";
}

void CardTest::shortPathForms()
{
    QFETCH(std::optional<QString>, path);
    QFETCH(QString, shown);
    QCOMPARE(shortPathForm(path), shown);
}

void CardTest::slotKindsAndSetState()
{
    QCOMPARE(toString(MyFileType::csv), QStringLiteral("MyFileType.csv"));
    QCOMPARE(toString(MyFileType::xls), QStringLiteral("MyFileType.xls"));
    QCOMPARE(toString(MyFileType::saveas), QStringLiteral("MyFileType.saveas"));
    QCOMPARE(toString(MyFileType::dir), QStringLiteral("MyFileType.dir"));

    QVERIFY(!MyFile(QStringLiteral("a"), MyFileType::xls).isSet());
    QVERIFY(!MyFile(QStringLiteral("a"), MyFileType::xls, QString()).isSet());
    QVERIFY(MyFile(QStringLiteral("a"), MyFileType::xls, QStringLiteral("/x.xls")).isSet());
}

void CardTest::unsetAndSetLooks()
{
    auto files = std::make_shared<FakeFiles>();
    MyFileItem unset(makeFile(QStringLiteral("GFI Obrazac - 2021. godina"), MyFileType::xls), files);
    MyFileItem preset(makeFile(QStringLiteral("Bilanca Podaci"), MyFileType::csv,
                               QStringLiteral("c:\\KALVEX\\EXPORT\\GFI_POD_BIL.csv")),
                      files);

    QCOMPARE(unset.size(), QSize(MyFileItem::boxWidth + MyFileItem::overhang, MyFileItem::boxHeight));
    QCOMPARE(unset.findChild<QLabel*>(QStringLiteral("labelBar"))->text(), QStringLiteral("GFI Obrazac - 2021. godina"));
    QCOMPARE(lookOf(unset), kUnsetLook);
    QCOMPARE(lookOf(preset), setLook(QStringLiteral(".../GFI_POD_BIL.csv")));

    // The label bar is blue across the box; the circles stand out past its right edge.
    QCOMPARE(pixel(unset, {MyFileItem::boxWidth / 4, 3}), theme::slotLabelBlue);
    auto* choose = unset.findChild<CircleIconButton*>(QStringLiteral("chooseButton"));
    QCOMPARE(choose->geometry().right() + 1, MyFileItem::boxWidth + MyFileItem::overhang);
    QCOMPARE(choose->geometry().bottom() + 1, MyFileItem::boxHeight);
    QCOMPARE(choose->width(), 2 * CircleIconButton::radius);
    auto* clear = preset.findChild<CircleIconButton*>(QStringLiteral("clearButton"));
    QCOMPARE(clear->geometry().topRight(), QPoint(MyFileItem::boxWidth + MyFileItem::overhang - 1, 0));
    QCOMPARE(clear->color(), theme::lightRed);
    QCOMPARE(clear->icon(), CircleIconButton::Icon::Clear);
}

void CardTest::chooseUsesThePickerOfTheKind_data()
{
    QTest::addColumn<MyFileType>("type");
    QTest::addColumn<QString>("picker");
    QTest::addColumn<QString>("debugLine");
    QTest::newRow("csv") << MyFileType::csv << "getCsvFilePath" << "MyFileType.csv";
    QTest::newRow("xls") << MyFileType::xls << "getExcelFilePath2" << "MyFileType.xls";
    QTest::newRow("saveas") << MyFileType::saveas << "setOutputPath" << "MyFileType.saveas";
    QTest::newRow("dir") << MyFileType::dir << "getDirectoryPath2" << "MyFileType.dir";
}

void CardTest::chooseUsesThePickerOfTheKind()
{
    QFETCH(MyFileType, type);
    QFETCH(QString, picker);
    QFETCH(QString, debugLine);

    auto files = std::make_shared<FakeFiles>();
    files->answers = {QStringLiteral("C:\\Obrasci\\Novi\\gfi 2022.xls")};
    const MyFileRef slot = makeFile(QStringLiteral("Spremi kao"), type);
    MyFileItem card(slot, files);
    card.show();

    QTest::ignoreMessage(QtDebugMsg, qPrintable(debugLine));
    click(card, "chooseButton");

    QCOMPARE(files->calls, QStringList{picker});
    QCOMPARE(slot->path, std::optional<QString>(QStringLiteral("C:\\Obrasci\\Novi\\gfi 2022.xls")));
    QCOMPARE(lookOf(card), setLook(QStringLiteral(".../gfi 2022.xls")));
}

void CardTest::cancelKeepsThePath()
{
    auto files = std::make_shared<FakeFiles>();
    files->answers = {QString(), QString()};
    const MyFileRef chosen = makeFile(QStringLiteral("A"), MyFileType::xls, QStringLiteral("/obrasci/a.xls"));
    const MyFileRef empty = makeFile(QStringLiteral("B"), MyFileType::csv);
    MyFileItem chosenCard(chosen, files);
    MyFileItem emptyCard(empty, files);
    chosenCard.show();
    emptyCard.show();

    click(chosenCard, "chooseButton");
    click(emptyCard, "chooseButton");

    QCOMPARE(files->calls, (QStringList{"getExcelFilePath2", "getCsvFilePath"}));
    QCOMPARE(chosen->path, std::optional<QString>(QStringLiteral("/obrasci/a.xls")));
    QCOMPARE(lookOf(chosenCard), setLook(QStringLiteral(".../a.xls")));
    QVERIFY(!empty->path.has_value());
    QCOMPARE(lookOf(emptyCard), kUnsetLook);
}

void CardTest::clearAndChooseAgain()
{
    auto files = std::make_shared<FakeFiles>();
    const MyFileRef slot = makeFile(QStringLiteral("RDG Podaci"), MyFileType::csv,
                                    QStringLiteral("c:\\KALVEX\\EXPORT\\GFI_POD_RDG.csv"));
    MyFileItem card(slot, files);
    card.show();

    click(card, "clearButton");
    QVERIFY(!slot->path.has_value());
    QCOMPARE(lookOf(card), kUnsetLook);

    files->answers = {QStringLiteral("/izvoz/rdg.csv")};
    click(card, "chooseButton");
    QCOMPARE(slot->path, std::optional<QString>(QStringLiteral("/izvoz/rdg.csv")));
    QCOMPARE(lookOf(card), setLook(QStringLiteral(".../rdg.csv")));

    files->answers = {QStringLiteral("/izvoz/rdg_novi.csv")};
    click(card, "chooseButton");
    QCOMPARE(slot->path, std::optional<QString>(QStringLiteral("/izvoz/rdg_novi.csv")));
    QCOMPARE(lookOf(card).path, QStringLiteral(".../rdg_novi.csv"));
}

void CardTest::longNameShrinksInsteadOfBeingCut()
{
    auto files = std::make_shared<FakeFiles>();
    const QString longName = QStringLiteral("GFI_obrazac_za_2022_godinu_konvertirani_s_ispravcima_konacno.xls");
    MyFileItem longCard(makeFile(QStringLiteral("A"), MyFileType::xls, QStringLiteral("/o/") + longName), files);
    MyFileItem shortCard(makeFile(QStringLiteral("B"), MyFileType::xls, QStringLiteral("/o/a.xls")), files);
    longCard.show();
    shortCard.show();

    auto* longLine = longCard.findChild<FitLabel*>(QStringLiteral("pathLine"));
    auto* shortLine = shortCard.findChild<FitLabel*>(QStringLiteral("pathLine"));
    QCOMPARE(longLine->text(), QStringLiteral(".../") + longName);
    QVERIFY(longLine->width() < MyFileItem::boxWidth);
    QVERIFY2(longLine->scale() < 0.8, qPrintable(QString::number(longLine->scale())));
    QCOMPARE(shortLine->scale(), 1.0);
}

void CardTest::openDialogs_data()
{
    QTest::addColumn<MyFileType>("type");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("file");
    QTest::newRow("csv") << MyFileType::csv << "*.csv" << "bilanca.csv";
    QTest::newRow("xls") << MyFileType::xls << "*.xls" << "gfi 2022.xls";
}

void CardTest::openDialogs()
{
    QFETCH(MyFileType, type);
    QFETCH(QString, filter);
    QFETCH(QString, file);

    QTemporaryDir folder;
    const QString path = folder.filePath(file);
    QFile(path).open(QIODevice::WriteOnly);
    QWidget parent;
    parent.show();
    DialogFiles files;
    QStringList answers;
    auto record = [&answers](const QString& answer) { answers << answer; };

    for (bool accept : {false, true}) {
        if (type == MyFileType::xls)
            QTest::ignoreMessage(QtDebugMsg, "excel file");
        files.pickFor(type, &parent, record);
        QFileDialog* dialog = openDialog();
        QVERIFY(dialog);
        QVERIFY(answers.size() == (accept ? 1 : 0));
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptOpen);
        QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFile);
        QVERIFY2(dialog->nameFilters().join(';').contains(filter), qPrintable(dialog->nameFilters().join(';')));
        QVERIFY(dialog->windowTitle() != QStringLiteral("Please select an output file:"));
        if (accept) {
            dialog->setDirectory(folder.path());
            dialog->selectFile(path);
            static_cast<QDialog*>(dialog)->accept();
        } else {
            dialog->reject();
        }
        QTRY_VERIFY(!openDialog());
    }
    QCOMPARE(answers, (QStringList{QString(), QDir::toNativeSeparators(path)}));
}

void CardTest::saveDialogTakesTheNameAsTyped()
{
    QTemporaryDir folder;
    QWidget parent;
    parent.show();
    DialogFiles files;
    QStringList answers;

    files.setOutputPath(&parent, [&answers](const QString& answer) { answers << answer; });
    QFileDialog* dialog = openDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Please select an output file:"));
    QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
    QVERIFY(dialog->nameFilters().join(';').contains(QLatin1String("*.xls")));
    QVERIFY(dialog->defaultSuffix().isEmpty());
    auto* nameBox = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(nameBox);
    QCOMPARE(nameBox->text(), QStringLiteral("result.xls"));

    dialog->setDirectory(folder.path());
    nameBox->setText(QStringLiteral("izvjestaj 2022"));
    static_cast<QDialog*>(dialog)->accept();
    QTRY_COMPARE(answers, QStringList{QDir::toNativeSeparators(folder.filePath(QStringLiteral("izvjestaj 2022")))});
}

void CardTest::folderDialog()
{
    QTemporaryDir folder;
    QWidget parent;
    parent.show();
    DialogFiles files;
    QStringList answers;
    auto record = [&answers](const QString& answer) { answers << answer; };

    files.getDirectoryPath2(&parent, record);
    QFileDialog* dialog = openDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->fileMode(), QFileDialog::Directory);
    dialog->reject();
    QTRY_VERIFY(!openDialog());

    files.getDirectoryPath2(&parent, record);
    dialog = openDialog();
    QVERIFY(dialog);
    dialog->setDirectory(folder.path());
    dialog->selectFile(folder.path());
    static_cast<QDialog*>(dialog)->accept();
    QTRY_COMPARE(answers, (QStringList{QString(), QDir::toNativeSeparators(folder.path())}));
}

QTEST_MAIN(CardTest)
#include "tst_card.moc"
