#pragma once

#include <QWidget>

namespace vetrano {

// A section heading of the navigation panel, with a divider under it.
class DrawerMenuHeading : public QWidget {
    Q_OBJECT

public:
    explicit DrawerMenuHeading(const QString& title, QWidget* parent = nullptr);

    const QString title;
};

} // namespace vetrano
