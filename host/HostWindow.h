#pragma once

#include "ProjectDescription.h"
#include "TopLevelWindow.h"
#include "ViewController.h"

#include <memory>

namespace vetrano::host {

// The main window with the engine's view as its content.
class HostWindow : public TopLevelWindow {
public:
    // The project's relative paths are taken from programFolder, the folder of
    // the executable unless a test says otherwise.
    explicit HostWindow(ProjectDescription project, QString programFolder = QString());
    ~HostWindow() override;

    ViewController* viewController() const { return m_viewController.get(); }

protected:
    bool OnWindowCreated() override;
    void OnWindowDestroyed() override;

private:
    ProjectDescription m_project;
    QString m_programFolder;
    std::unique_ptr<ViewController> m_viewController;
};

} // namespace vetrano::host
