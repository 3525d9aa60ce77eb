#include "ViewController.h"

#include <iostream>

namespace vetrano::host {

ViewController::ViewController(int width, int height, const ProjectDescription& project, const QString& programFolder)
    : m_engine(Engine::create(project, programFolder))
{
    if (m_engine)
        m_view = m_engine->run();
    if (!m_view) {
        m_engine.reset();
        std::cerr << "Failed to create view controller." << std::endl;
        return;
    }
    m_view->resize(width, height);
}

ViewController::~ViewController()
{
    // The UI library's widgets hold on to the engine's window-size channel.
    delete m_view.data();
    m_engine.reset();
}

} // namespace vetrano::host
