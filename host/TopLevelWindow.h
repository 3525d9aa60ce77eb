#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

namespace vetrano::host {

// The wanted place of a window moved, and if need be shrunk, into the
// available area of the screen it starts on, so that no part of it opens off
// the screen or under a panel.
QRect insideAvailableArea(const QRect& wanted);

// The program's main window: a top-level widget that exists from OpenWindow
// until it is closed, with one child that fills its client area.
class TopLevelWindow : public QObject {
public:
    TopLevelWindow();
    ~TopLevelWindow() override;

    // Creates the window with the title, its frame at origin and its client
    // area of the given size, in logical pixels: Qt scales both for the DPI of
    // the screen the window opens on. Any window this object had is destroyed
    // first. Shown only when OnWindowCreated succeeds; destroyed again when it
    // fails.
    bool OpenWindow(const QString& title, const QPoint& origin, const QSize& size);

    // Whether closing the window ends the event loop, with exit code 0.
    void SetQuitWhenClosed(bool quitWhenClosed);

    // In the window's own coordinates; empty while there is no window.
    QRect ClientRect() const;

    // Makes content the child that fills the client area and gives it the
    // keyboard focus.
    void EmbedChild(QWidget* content);

    QWidget* window() const { return m_window; }

protected:
    virtual bool OnWindowCreated() { return true; }
    virtual void OnWindowDestroyed() {}

    // Events of the window; true when handled here.
    virtual bool HandleMessage(QEvent* event);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Destroy();

    bool m_quitWhenClosed = false;
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_childContent;
};

} // namespace vetrano::host
