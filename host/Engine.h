#pragma once

#include "ProjectDescription.h"
#include "plugins/PluginRegistrar.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vetrano::host {

// The UI library loaded from the project and ready to build its view, with the
// registrars through which plug-ins serve it.
class Engine {
public:
    // Null when the UI library cannot be loaded or lacks its entry point; the
    // reason goes to standard error. Relative project paths are taken from
    // programFolder.
    static std::unique_ptr<Engine> create(const ProjectDescription& project, const QString& programFolder);

    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
    ~Engine();

    // Runs the UI library's entry point: the root widget, top-level and hidden,
    // or null. The caller owns the widget and destroys it before the engine.
    QWidget* run();
    QWidget* view() const { return m_view; }

    // One registrar per plug-in name, for the life of the engine.
    PluginRegistrar* registrarForPlugin(const std::string& name);

    // What the URL-launcher plug-in serves.
    std::shared_ptr<UrlLauncher> urlLauncher() const { return m_urlLauncher; }

private:
    class Registrar;
    class WindowSizeChannel;
    class UrlLauncherChannel;

    Engine(const ProjectDescription& project, VetranoAppCreateFn entry);

    VetranoAppCreateFn m_entry;
    std::vector<std::string> m_arguments;
    std::vector<const char*> m_argv;
    std::unique_ptr<WindowSizeChannel> m_windowSize;
    std::unique_ptr<UrlLauncherChannel> m_urlLauncherChannel;
    std::shared_ptr<UrlLauncher> m_urlLauncher;
    std::map<std::string, std::unique_ptr<Registrar>> m_registrars;
    QPointer<QWidget> m_view;
};

} // namespace vetrano::host
