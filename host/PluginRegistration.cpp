/*
 * Hands each plug-in the engine's registrar for its name; the view must exist by then, because the
 * window-size plug-in takes it while registering.
 */
#include "PluginRegistration.h"

#include "Engine.h"
#include "plugins/url_launcher/UrlLauncherPlugin.h"
#include "plugins/window_size/WindowSizePlugin.h"

namespace vetrano::host {

void RegisterPlugins(Engine& engine)
{
    WindowSizePluginRegisterWithRegistrar(engine.registrarForPlugin("WindowSizePlugin"));
    UrlLauncherPluginRegisterWithRegistrar(engine.registrarForPlugin("UrlLauncherPlugin"));
}

} // namespace vetrano::host
