#include "widgets/LogViewer.h"

#include "Theme.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSyntaxHighlighter>
#include <QTableWidget>
#include <QTextBlock>
#include <QVBoxLayout>

namespace vetrano {

namespace {

bool isErrorLine(const QString& line)
{
    return line.startsWith(QStringLiteral("GREŠKA"));
}

class ErrorLineHighlighter : public QSyntaxHighlighter {
public:
    using QSyntaxHighlighter::QSyntaxHighlighter;

protected:
    void highlightBlock(const QString& text) override
    {
        if (!isErrorLine(text))
            return;
        QTextCharFormat format;
        format.setForeground(theme::failureRed.darker(125));
        format.setFontWeight(QFont::Bold);
        setFormat(0, static_cast<int>(text.size()), format);
    }
};

QString fileName(const QString& path)
{
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    return path.mid(cut + 1);
}

} // namespace

LogViewer::LogViewer(QWidget* parent)
    : QWidget(parent, Qt::Window), m_path(new QLabel(this)), m_forms(new QTableWidget(this)), m_text(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("logViewer"));
    setWindowTitle(QStringLiteral("Dnevnik"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(860, 600);

    m_path->setObjectName(QStringLiteral("logPath"));
    m_path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_path->setWordWrap(true);
    auto* copy = new QPushButton(QStringLiteral("Kopiraj putanju"), this);
    copy->setObjectName(QStringLiteral("copyPathButton"));
    connect(copy, &QPushButton::clicked, this, [this] { QGuiApplication::clipboard()->setText(m_path->text()); });
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(m_path, 1);
    pathRow->addWidget(copy);

    m_forms->setObjectName(QStringLiteral("formTable"));
    m_forms->setColumnCount(2);
    m_forms->setHorizontalHeaderLabels({QStringLiteral("Obrazac"), QStringLiteral("Stanje")});
    m_forms->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_forms->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_forms->verticalHeader()->hide();
    m_forms->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_forms->setSelectionMode(QAbstractItemView::NoSelection);
    m_forms->setFocusPolicy(Qt::NoFocus);
    m_forms->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    m_forms->setMaximumHeight(220);

    m_text->setObjectName(QStringLiteral("logText"));
    m_text->setReadOnly(true);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_text->setFont(theme::fixedFont(13));
    new ErrorLineHighlighter(m_text->document());

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(pathRow);
    layout->addWidget(m_forms);
    layout->addWidget(m_text, 1);
}

void LogViewer::showOutcome(const JobOutcome& outcome)
{
    // Without a log file the user still gets the output, and why it is not on disk.
    m_path->setText(outcome.logPath.isEmpty() ? outcome.logError : QDir::toNativeSeparators(outcome.logPath));
    if (!outcome.logPath.isEmpty())
        setWindowTitle(QStringLiteral("Dnevnik - ") + fileName(outcome.logPath));

    m_forms->setVisible(outcome.folderJob);
    m_forms->setRowCount(static_cast<int>(outcome.forms.size()));
    int row = 0;
    for (const FormResult& form : outcome.forms) {
        auto* name = new QTableWidgetItem(fileName(form.path));
        name->setToolTip(form.path);
        auto* state = new QTableWidgetItem(form.converted ? okText : failedText);
        state->setForeground(form.converted ? theme::successGreen : theme::failureRed);
        m_forms->setItem(row, 0, name);
        m_forms->setItem(row, 1, state);
        ++row;
    }

    QString text = outcome.output;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_text->setPlainText(text);
    markErrorLines();
}

void LogViewer::markErrorLines()
{
    // A band across the whole width behind each error line; the line's own
    // text in red comes from the highlighter.
    QTextCharFormat band;
    band.setBackground(QColor(0xFD, 0xEC, 0xEA));
    band.setProperty(QTextFormat::FullWidthSelection, true);

    QList<QTextEdit::ExtraSelection> selections;
    for (QTextBlock block = m_text->document()->begin(); block.isValid(); block = block.next()) {
        if (!isErrorLine(block.text()))
            continue;
        QTextEdit::ExtraSelection selection;
        selection.cursor = QTextCursor(block);
        selection.format = band;
        selections << selection;
    }
    m_text->setExtraSelections(selections);
}

QList<int> LogViewer::markedLines() const
{
    QList<int> lines;
    for (const QTextEdit::ExtraSelection& selection : m_text->extraSelections())
        lines << selection.cursor.blockNumber();
    return lines;
}

} // namespace vetrano
