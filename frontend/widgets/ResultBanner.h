#pragma once

#include "service/JobOutcome.h"

#include <QLabel>

#include <optional>

namespace vetrano {

// Follows the message stream: an empty area while nothing is to be shown,
// then the colour and the text of the job's outcome. It is as wide as the
// page allows, at most its full width, so a narrow window never scrolls
// sideways because of it.
class ResultBanner : public QLabel {
    Q_OBJECT

public:
    enum class Look { Empty, Success, Warning, Failure };

    explicit ResultBanner(QWidget* parent = nullptr);

    void showOutcome(const std::optional<JobOutcome>& outcome);
    Look look() const { return m_look; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr int fullWidth = 500;
    static constexpr int emptyWidth = 300;
    static constexpr int bannerHeight = 30;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look m_look = Look::Empty;
};

} // namespace vetrano
