#pragma once

// The one entry point of the UI library app.so, for the host program that
// loads it with QLibrary:
//
//     QLibrary library(dataFolder + "/app.so");
//     auto create = reinterpret_cast<VetranoAppCreateFn>(library.resolve(VETRANO_APP_ENTRY_SYMBOL));
//     QWidget* root = create(&window, argc, argv, &windowSizePlugin, &urlLauncher);
//
// Installed layout beside the host program:
//     data/app.so
//     data/<VETRANO_APP_ASSET_FOLDER>/assets/vetrano_convert   (.exe on Windows)

#include <QtGlobal>

#include <functional>

QT_BEGIN_NAMESPACE
class QUrl;
class QWidget;
QT_END_NAMESPACE

#if defined(VETRANO_APP_LIBRARY)
#define VETRANO_APP_EXPORT Q_DECL_EXPORT
#else
#define VETRANO_APP_EXPORT Q_DECL_IMPORT
#endif

#define VETRANO_APP_ENTRY_SYMBOL "vetrano_app_create"
#define VETRANO_APP_ASSET_FOLDER "app_assets"

namespace vetrano {

// Registered by the host: limits the size of its window, in logical pixels.
// Each request is answered once, possibly later, with whether it took effect.
class WindowSizePlugin {
public:
    using Answer = std::function<void(bool accepted)>;

    virtual void setMinimumSize(double width, double height, Answer answer) = 0;
    virtual void setMaximumSize(double width, double height, Answer answer) = 0;

protected:
    ~WindowSizePlugin() = default;
};

// Registered by the host: opens a URL with the desktop's handler for it, such
// as a form with the spreadsheet program or a folder with the file manager.
// False when nothing could be started.
class UrlLauncher {
public:
    virtual bool launch(const QUrl& url) = 0;

protected:
    ~UrlLauncher() = default;
};

} // namespace vetrano

// Builds the application root inside parentWindow (a QMainWindow gets it as its
// central widget, any other widget in its layout) and returns it; with no parent
// the root is a top-level widget that the caller shows. The arguments are
// accepted and not used. With no window-size plug-in the limits are set on
// parentWindow's top-level window directly; with no URL launcher URLs go to the
// desktop directly. Needs a QApplication; returns nullptr without one. The root
// is owned by parentWindow, or by the caller. Closing the window should be
// passed on to the root as a close event first: it refuses while a conversion
// runs, asks the user, and closes the window itself once the job has stopped.
extern "C" VETRANO_APP_EXPORT QWidget* vetrano_app_create(QWidget* parentWindow, int argc,
                                                          const char* const* argv,
                                                          vetrano::WindowSizePlugin* windowSize,
                                                          vetrano::UrlLauncher* urlLauncher);

using VetranoAppCreateFn = QWidget* (*)(QWidget*, int, const char* const*, vetrano::WindowSizePlugin*,
                                        vetrano::UrlLauncher*);
