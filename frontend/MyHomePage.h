#pragma once

#include "ModeCatalogue.h"
#include "MyApp.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

namespace vetrano {

class ConversionModeState;
class DrawerMenuItem;
class RaisedPanel;

// The catalogue and the index of the page shown; built once, when the home
// page is created, and kept until the program ends.
struct MyHomePageState {
    MyHomePageState(int currentYear, const RunnerSettings& runnerSettings);

    ConversionModes conversionModes;
    int selectedIndex = 0;
};

// The frame: the logo and the fixed navigation panel on the left, the header
// band and the selected page on the right.
class MyHomePage : public QWidget {
    Q_OBJECT

public:
    explicit MyHomePage(AppEnvironment environment, QWidget* parent = nullptr);

    const MyHomePageState& state() const { return m_state; }
    ConversionMode& conversionMode(int index) { return *m_state.conversionModes.at(index); }
    ConversionModeState* screen() const { return m_screen; }
    QWidget* navigationPanel() const { return m_panel; }

    void _setOdabraniConversionModeIndex(int index);

    // Whether the window may close now. While a conversion runs it may not:
    // the user is asked whether to stop it, and once every job has stopped
    // and written its log the window is closed again.
    bool mayClose();
    bool isRunningAJob() const;

    DrawerMenuItem* navigationEntry(int index) const;

private:
    void askWhetherToStop();
    void jobEnded(int index, const OutcomeValue& outcome);
    void showSelection();
    void stopJobsAndClose();
    void closeWhenStopped();

    void initState();
    void getDirs();
    void _setWindowSize();
    void build();
    QWidget* buildNavigationPanel();

    AppEnvironment m_environment;
    MyHomePageState m_state;
    QWidget* m_panel = nullptr;
    std::vector<DrawerMenuItem*> m_entries;
    ConversionModeState* m_screen = nullptr;
    QPointer<QMessageBox> m_closeQuestion;
    bool m_stopping = false;
};

} // namespace vetrano
