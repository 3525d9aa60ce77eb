#include "TopLevelWindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>

namespace vetrano::host {

QRect insideAvailableArea(const QRect& wanted)
{
    QScreen* screen = QGuiApplication::screenAt(wanted.topLeft());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return wanted;
    // The frame the window manager adds is not known before the window shows;
    // what is asked for is the client area.
    const QRect area = screen->availableGeometry();
    QRect placed(wanted.topLeft(), wanted.size().boundedTo(area.size()));
    if (placed.right() > area.right())
        placed.moveRight(area.right());
    if (placed.bottom() > area.bottom())
        placed.moveBottom(area.bottom());
    if (placed.left() < area.left())
        placed.moveLeft(area.left());
    if (placed.top() < area.top())
        placed.moveTop(area.top());
    return placed;
}

TopLevelWindow::TopLevelWindow() = default;

TopLevelWindow::~TopLevelWindow()
{
    if (QWidget* window = m_window) {
        Destroy();
        delete window;
    }
}

bool TopLevelWindow::OpenWindow(const QString& title, const QPoint& origin, const QSize& size)
{
    Destroy();

    m_window = new QWidget(nullptr, Qt::Window);
    m_window->setWindowTitle(title);
    const QRect placed = insideAvailableArea(QRect(origin, size));
    m_window->move(placed.topLeft());
    m_window->resize(placed.size());
    m_window->installEventFilter(this);

    if (!OnWindowCreated()) {
        Destroy();
        return false;
    }
    m_window->show();
    return true;
}

void TopLevelWindow::SetQuitWhenClosed(bool quitWhenClosed)
{
    m_quitWhenClosed = quitWhenClosed;
}

QRect TopLevelWindow::ClientRect() const
{
    return m_window ? m_window->rect() : QRect();
}

void TopLevelWindow::EmbedChild(QWidget* content)
{
    m_childContent = content;
    content->setParent(m_window);
    content->setGeometry(ClientRect());
    content->show();
    content->setFocus(Qt::OtherFocusReason);
}

bool TopLevelWindow::HandleMessage(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Close: {
        // The content has its say first: it refuses while it has work that
        // must not be cut off, and closes the window itself later.
        if (m_childContent) {
            QCloseEvent asked;
            QCoreApplication::sendEvent(m_childContent, &asked);
            if (!asked.isAccepted()) {
                event->ignore();
                return true;
            }
        }
        // The window goes when it is closed, not merely hidden, and takes its
        // content with it.
        event->accept();
        Destroy();
        if (m_quitWhenClosed)
            QCoreApplication::exit(0);
        return true;
    }
    case QEvent::Resize:
        if (m_childContent)
            m_childContent->setGeometry(ClientRect());
        return false;
    case QEvent::WindowActivate:
        // Qt gives the focus back to where it was; the content takes it only
        // when it was elsewhere.
        if (m_childContent) {
            QWidget* focus = m_window->focusWidget();
            if (focus != m_childContent && !m_childContent->isAncestorOf(focus))
                m_childContent->setFocus(Qt::ActiveWindowFocusReason);
        }
        return false;
    default:
        return false;
    }
}

bool TopLevelWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && HandleMessage(event))
        return true;
    return QObject::eventFilter(watched, event);
}

void TopLevelWindow::Destroy()
{
    if (!m_window)
        return;
    QWidget* window = m_window;
    m_window = nullptr;
    window->removeEventFilter(this);
    OnWindowDestroyed();
    window->hide();
    window->deleteLater();
}

} // namespace vetrano::host
