/*
 * Fills a top-level window with the engine's view. Creating the window builds the view controller,
 * registers the plug-ins and embeds the view, in that order; destroying the window releases the
 * controller.
 */
#include "HostWindow.h"

#include "PluginRegistration.h"

#include <QCoreApplication>

namespace vetrano::host {

HostWindow::HostWindow(ProjectDescription project, QString programFolder)
    : m_project(std::move(project)),
      m_programFolder(programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : std::move(programFolder))
{
}

HostWindow::~HostWindow()
{
    // The base destructor can no longer reach this class's OnWindowDestroyed, so the controller is
    // released here.
    m_viewController.reset();
}

bool HostWindow::OnWindowCreated()
{
    if (!TopLevelWindow::OnWindowCreated())
        return false;

    const QRect frame = ClientRect();
    m_viewController = std::make_unique<ViewController>(frame.width(), frame.height(), m_project, m_programFolder);
    // False makes OpenWindow destroy the window again.
    if (!m_viewController->engine() || !m_viewController->view())
        return false;

    RegisterPlugins(*m_viewController->engine());
    EmbedChild(m_viewController->view());
    return true;
}

void HostWindow::OnWindowDestroyed()
{
    m_viewController.reset();
}

} // namespace vetrano::host
