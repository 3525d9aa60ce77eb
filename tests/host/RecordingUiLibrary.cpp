/*
 * Plays the UI library for the tests. The entry point notes its call in one static record and
 * hands back a labelled view; a second exported function gives out the address of that record, so
 * a test that loads the same library can read what the engine passed.
 */
#include "RecordingUiLibrary.h"

#include <QLabel>

namespace {

RecordedStart recorded;

} // namespace

extern "C" Q_DECL_EXPORT QWidget* vetrano_app_create(QWidget* parentWindow, int argc, const char* const* argv,
                                                     vetrano::WindowSizePlugin* windowSize,
                                                     vetrano::UrlLauncher* urlLauncher)
{
    ++recorded.calls;
    recorded.parent = parentWindow;
    recorded.argvWasNull = argv == nullptr;
    recorded.arguments.clear();
    for (int i = 0; argv && i < argc; ++i)
        recorded.arguments.emplace_back(argv[i]);
    recorded.windowSize = windowSize;
    recorded.urlLauncher = urlLauncher;

    // The call is already recorded here, so a start that yields no view still counts.
    for (const std::string& argument : recorded.arguments) {
        if (argument == RECORDING_UI_LIBRARY_NO_VIEW)
            return nullptr;
    }
    auto* root = new QLabel(QStringLiteral("recording UI library"), parentWindow);
    root->setObjectName(QStringLiteral("recordingRoot"));
    root->setFocusPolicy(Qt::StrongFocus);
    return root;
}

extern "C" Q_DECL_EXPORT RecordedStart* recording_ui_library_start()
{
    return &recorded;
}
