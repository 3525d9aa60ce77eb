#pragma once

#include "service/JobOutcome.h"

#include <QWidget>

QT_BEGIN_NAMESPACE
class QLabel;
class QPlainTextEdit;
class QTableWidget;
QT_END_NAMESPACE

namespace vetrano {

// A job's log, read-only, in a window of its own: where the log lies, for a
// folder job a table of its forms, then the log's lines in a fixed-width face
// with the error lines marked.
class LogViewer : public QWidget {
    Q_OBJECT

public:
    explicit LogViewer(QWidget* parent = nullptr);

    void showOutcome(const JobOutcome& outcome);

    // The line numbers, from 0, of the lines shown as errors.
    QList<int> markedLines() const;

    static inline const QString okText = QStringLiteral("u redu");
    static inline const QString failedText = QStringLiteral("greška");

private:
    void markErrorLines();

    QLabel* m_path;
    QTableWidget* m_forms;
    QPlainTextEdit* m_text;
};

} // namespace vetrano
