#pragma once

#include "Engine.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace vetrano::host {

// Owns the engine and its view; destroying it releases both, the view first.
class ViewController {
public:
    // Starts an engine from the project and builds its view at the given size,
    // in logical pixels. When either fails, "Failed to create view
    // controller." goes to standard error and the controller has neither.
    ViewController(int width, int height, const ProjectDescription& project, const QString& programFolder);
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;
    ~ViewController();

    Engine* engine() const { return m_engine.get(); }
    QWidget* view() const { return m_view; }

private:
    std::unique_ptr<Engine> m_engine;
    QPointer<QWidget> m_view;
};

} // namespace vetrano::host
