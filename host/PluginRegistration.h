#pragma once

namespace vetrano::host {

class Engine;

// The window-size plug-in first, then the URL launcher.
void RegisterPlugins(Engine& engine);

} // namespace vetrano::host
