#pragma once

#include "plugins/PluginRegistrar.h"

#if defined(VETRANO_URL_LAUNCHER_PLUGIN_LIBRARY)
#define VETRANO_URL_LAUNCHER_PLUGIN_EXPORT Q_DECL_EXPORT
#else
#define VETRANO_URL_LAUNCHER_PLUGIN_EXPORT Q_DECL_IMPORT
#endif

// Opens URLs with the desktop's handler for their scheme.
extern "C" VETRANO_URL_LAUNCHER_PLUGIN_EXPORT void
UrlLauncherPluginRegisterWithRegistrar(vetrano::host::PluginRegistrar* registrar);
