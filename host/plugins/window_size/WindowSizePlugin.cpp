/*
 * Applies the UI library's size limits to the window that holds the engine's view. Each request
 * looks up that window, checks the numbers, converts them to whole pixels and reports through
 * answer whether a limit was set. Registration passes one shared object to the engine, which
 * forwards requests to it.
 */
#include "WindowSizePlugin.h"

#include <QDebug>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

using vetrano::WindowSizePlugin;

class WindowSizeLimits final : public WindowSizePlugin {
public:
    explicit WindowSizeLimits(QWidget* view) : m_view(view) {}

    void setMinimumSize(double width, double height, Answer answer) override
    {
        QWidget* window = topLevelWindow();
        if (!window || !isSize(width, height)) {
            answer(false);
            return;
        }
        window->setMinimumSize(toPixels(width), toPixels(height));
        answer(true);
    }

    void setMaximumSize(double width, double height, Answer answer) override
    {
        QWidget* window = topLevelWindow();
        if (!window || !isSize(width, height)) {
            answer(false);
            return;
        }
        window->setMaximumSize(toPixels(width), toPixels(height));
        answer(true);
    }

private:
    // Looked up at each request: the view is embedded after registration.
    QWidget* topLevelWindow() const
    {
        if (!m_view) {
            qWarning() << "The window-size plug-in has no view any more.";
            return nullptr;
        }
        // For a view without a parent this is the view itself, so a limit reaches the main window
        // only after embedding.
        return m_view->window();
    }

    static bool isSize(double width, double height)
    {
        // NaN fails the comparison and is refused like a negative number; zero passes.
        if (width >= 0 && height >= 0)
            return true;
        qWarning() << "The window-size plug-in was asked for the size" << width << "x" << height;
        return false;
    }

    static int toPixels(double length)
    {
        // Capping before rounding keeps the result within int: infinity becomes QWIDGETSIZE_MAX,
        // and 799.6 becomes 800.
        return static_cast<int>(std::lround(std::min(length, double(QWIDGETSIZE_MAX))));
    }

    // Turns null when the view is deleted, even if this object lives on.
    QPointer<QWidget> m_view;
};

} // namespace

extern "C" void WindowSizePluginRegisterWithRegistrar(vetrano::host::PluginRegistrar* registrar)
{
    registrar->setWindowSizePlugin(std::make_shared<WindowSizeLimits>(registrar->view()));
}
