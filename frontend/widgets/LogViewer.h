#pragma once

#include "service/JobOutcome.h"

#include <QWidget>

QT_BEGIN_NAMESPACE
class QLabel;
class QPlainTextEdit;
class QTabWidget;
class QTableWidget;
QT_END_NAMESPACE

namespace vetrano {

class ElidedLabel;

// A job's log, read-only, in a window of its own. It opens on a summary: the
// outcome, for a folder job a table of its forms with the cause of each
// failure, the error lines, and where the result, the report and the log lie.
// The whole log is one tab away, in a fixed-width face, wrapped, with the
// error lines marked.
class LogViewer : public QWidget {
    Q_OBJECT

public:
    explicit LogViewer(QWidget* parent = nullptr);

    void showOutcome(const JobOutcome& outcome);

    // The line numbers, from 0, of the lines shown as errors.
    QList<int> markedLines() const;

    static inline const QString okText = QStringLiteral("u redu");
    static inline const QString failedText = QStringLiteral("greška");
    static inline const QString summaryTab = QStringLiteral("Sažetak");
    static inline const QString fullLogTab = QStringLiteral("Cijeli dnevnik");

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void markErrorLines();
    void fitRows();

    QLabel* m_path;
    QTabWidget* m_tabs;
    ElidedLabel* m_outcome;
    QTableWidget* m_forms;
    QLabel* m_errorsHeading;
    QPlainTextEdit* m_errors;
    QLabel* m_places;
    QPlainTextEdit* m_text;
};

} // namespace vetrano
