#pragma once

// What the host's engine offers a plug-in library. Plug-in libraries are
// linked to the host program; each exports one registration entry that takes
// a registrar, and the host calls it once the engine and its view exist.
// Everything here is virtual, so that a plug-in library needs this header
// only and nothing of the program that loads it.

#include "AppEntry.h"

#include <memory>

QT_BEGIN_NAMESPACE
class QUrl;
class QWidget;
QT_END_NAMESPACE

namespace vetrano::host {

// Opens a URL with the desktop's handler for its scheme; the interface the UI
// library uses.
using UrlLauncher = vetrano::UrlLauncher;

class PluginRegistrar {
public:
    // The engine's view. Plug-ins act on the window it is embedded in, which
    // they look up when they are asked to act: registration comes before the
    // view is embedded.
    virtual QWidget* view() const = 0;

    // Serves the UI library's window-size requests from now on.
    virtual void setWindowSizePlugin(std::shared_ptr<WindowSizePlugin> plugin) = 0;

    virtual void setUrlLauncher(std::shared_ptr<UrlLauncher> launcher) = 0;

protected:
    ~PluginRegistrar() = default;
};

} // namespace vetrano::host
