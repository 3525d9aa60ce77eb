#pragma once

#include "service/JobOutcome.h"

#include <QLabel>

#include <optional>

namespace vetrano {

// Follows the message stream: an empty area while nothing is to be shown,
// then the colour and the text of the job's outcome.
class ResultBanner : public QLabel {
    Q_OBJECT

public:
    enum class Look { Empty, Success, Failure };

    explicit ResultBanner(QWidget* parent = nullptr);

    void showOutcome(const std::optional<JobOutcome>& outcome);
    Look look() const { return m_look; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look m_look = Look::Empty;
};

} // namespace vetrano
