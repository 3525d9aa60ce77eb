#pragma once

#include "plugins/PluginRegistrar.h"

#if defined(VETRANO_WINDOW_SIZE_PLUGIN_LIBRARY)
#define VETRANO_WINDOW_SIZE_PLUGIN_EXPORT Q_DECL_EXPORT
#else
#define VETRANO_WINDOW_SIZE_PLUGIN_EXPORT Q_DECL_IMPORT
#endif

// Serves the UI library's minimum and maximum size requests on the top-level
// window of the engine's view, in logical pixels.
extern "C" VETRANO_WINDOW_SIZE_PLUGIN_EXPORT void
WindowSizePluginRegisterWithRegistrar(vetrano::host::PluginRegistrar* registrar);
