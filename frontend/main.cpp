/*
 * Exports the C entry point through which a host creates the application widget and places it in
 * its own window.
 */
#include "AppEntry.h"
#include "MyApp.h"

#include <QApplication>
#include <QDebug>
#include <QLayout>
#include <QMainWindow>
#include <QVBoxLayout>

// Returns null when there is no QApplication. With a parent, the widget is placed inside it and
// belongs to it from then on; without one, the caller receives a top-level widget that has not
// been shown.
extern "C" VETRANO_APP_EXPORT QWidget* vetrano_app_create(QWidget* parentWindow, int, const char* const*,
                                                          vetrano::WindowSizePlugin* windowSize,
                                                          vetrano::UrlLauncher* urlLauncher)
{
    // Widgets need a full QApplication; a plain QCoreApplication fails this cast just as a missing
    // instance does.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        qDebug() << "vetrano_app_create needs a QApplication; none exists.";
        return nullptr;
    }

    std::shared_ptr<vetrano::WindowSizePlugin> plugin;
    if (windowSize) {
        // The host owns its plug-in and keeps it for the life of the window.
        plugin = std::shared_ptr<vetrano::WindowSizePlugin>(windowSize, [](vetrano::WindowSizePlugin*) {});
    }
    std::shared_ptr<vetrano::UrlLauncher> launcher;
    // As with the plug-in, the empty deleter leaves ownership with the host, so the launcher must
    // outlive its use here.
    if (urlLauncher)
        launcher = std::shared_ptr<vetrano::UrlLauncher>(urlLauncher, [](vetrano::UrlLauncher*) {});
    auto* app = new vetrano::MyApp(vetrano::AppEnvironment::forApplication(std::move(plugin), std::move(launcher)));

    // A QMainWindow manages its own layout, so the widget has to become its central widget. Any
    // other parent keeps the layout it has or gets one without margins.
    if (auto* mainWindow = qobject_cast<QMainWindow*>(parentWindow)) {
        mainWindow->setCentralWidget(app);
    } else if (parentWindow) {
        QLayout* layout = parentWindow->layout();
        if (!layout) {
            layout = new QVBoxLayout(parentWindow);
            layout->setContentsMargins(0, 0, 0, 0);
        }
        layout->addWidget(app);
    }
    if (parentWindow && parentWindow->windowTitle().isEmpty())
        parentWindow->window()->setWindowTitle(vetrano::MyApp::title);
    return app;
}
