/*
 * Builds a navigation heading once, in its constructor: a white label above a translucent
 * one-pixel line, stacked in a vertical layout.
 */
#include "widgets/DrawerMenuHeading.h"

#include "Theme.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace vetrano {

// The title is const and copied into the label here, so a different text needs a new heading.
DrawerMenuHeading::DrawerMenuHeading(const QString& title_, QWidget* parent) : QWidget(parent), title(title_)
{
    auto* label = new QLabel(title, this);
    label->setFont(theme::font(16, QFont::DemiBold));
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));

    auto* divider = new QFrame(this);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: rgba(255, 255, 255, 110); border: none;"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 6, 4, 4);
    layout->setSpacing(6);
    layout->addWidget(label);
    layout->addWidget(divider);
}

} // namespace vetrano
