#pragma once

#include "AppEntry.h"
#include "service/JobOutcome.h"
#include "widgets/Controls.h"
#include "widgets/LogViewer.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

QT_BEGIN_NAMESPACE
class QPushButton;
QT_END_NAMESPACE

namespace vetrano {

// Below the banner, what the page's last job left, until its next job starts:
// the outcome in the banner's colour, where the result went with buttons that
// open it and its folder, and the button that shows the job's log.
class ResultLine : public QWidget {
    Q_OBJECT

public:
    ResultLine(std::shared_ptr<UrlLauncher> launcher, QWidget* parent = nullptr);

    void showOutcome(const std::optional<JobOutcome>& outcome);
    LogViewer* logViewer() const { return m_viewer; }
    // The line that carries the outcome; it takes the focus after a job.
    QWidget* outcomeLine() const;

private:
    void open(const QString& path);
    void showLog();

    std::shared_ptr<UrlLauncher> m_launcher;
    std::optional<JobOutcome> m_outcome;
    ElidedLabel* m_summary;
    ElidedLabel* m_path;
    QPushButton* m_openForm;
    QPushButton* m_openFolder;
    QPushButton* m_openReport;
    QPushButton* m_showLog;
    QPointer<LogViewer> m_viewer;
};

} // namespace vetrano
