#pragma once

#include <QAbstractButton>

#include <functional>

namespace vetrano {

// An entry of the navigation panel: a flat button with a small bullet and its
// title. It shows no mark of the selected page; the page itself shows that.
class DrawerMenuItem : public QAbstractButton {
    Q_OBJECT

public:
    DrawerMenuItem(const QString& title, int index, std::function<void(int)> onSelected, QWidget* parent = nullptr);

    QSize sizeHint() const override;

    const QString title;
    const int index;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    std::function<void(int)> m_onSelected;
    bool m_hovered = false;
    // Only focus reached with the keyboard is drawn; focus that a window hands
    // its first entry would look like a mark of the selected page.
    bool m_keyboardFocus = false;
};

} // namespace vetrano
