#pragma once

#include "AppEntry.h"

#include <string>
#include <vector>

// How the engine started the recording UI library, which stands in for app.so
// where a test needs to see the entry point's side of the call.
struct RecordedStart {
    int calls = 0;
    QWidget* parent = nullptr;
    bool argvWasNull = false;
    std::vector<std::string> arguments;
    vetrano::WindowSizePlugin* windowSize = nullptr;
    vetrano::UrlLauncher* urlLauncher = nullptr;
};

// Given as an argument, makes the entry point return no view.
#define RECORDING_UI_LIBRARY_NO_VIEW "--no-view"
#define RECORDING_UI_LIBRARY_SYMBOL "recording_ui_library_start"

using RecordedStartFn = RecordedStart* (*)();
