#include "widgets/ResultBanner.h"

#include "Theme.h"

#include <QDebug>
#include <QPainter>

namespace vetrano {

ResultBanner::ResultBanner(QWidget* parent) : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
    setFont(theme::font(14, QFont::DemiBold));
    setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    showOutcome(std::nullopt);
}

void ResultBanner::showOutcome(const std::optional<JobOutcome>& outcome)
{
    if (!outcome) {
        qDebug().noquote() << "Result: none";
        m_look = Look::Empty;
        setText(QString());
        setFixedSize(300, 30);
        update();
        return;
    }

    qDebug().noquote() << "Result:" << outcome->output;
    switch (outcome->kind) {
    case JobOutcome::Kind::Success:
        m_look = Look::Success;
        setText(QStringLiteral("Konverzija uspješna!"));
        break;
    case JobOutcome::Kind::Failure:
        m_look = Look::Failure;
        setText(QStringLiteral("Greška kod konverzije. Provjerite dnevnik."));
        break;
    }
    setFixedSize(500, 30);
    update();
}

void ResultBanner::paintEvent(QPaintEvent* event)
{
    if (m_look != Look::Empty) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_look == Look::Success ? theme::successGreen : theme::failureRed);
        painter.drawRoundedRect(QRectF(rect()), 10, 10);
    }
    QLabel::paintEvent(event);
}

} // namespace vetrano
