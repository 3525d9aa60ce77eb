#include "Engine.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace vetrano::host {

// The UI library gets this when it starts, before any plug-in is registered,
// and keeps it; requests go to whichever plug-in serves them by the time they
// are made.
class Engine::WindowSizeChannel final : public WindowSizePlugin {
public:
    void setMinimumSize(double width, double height, Answer answer) override
    {
        if (!handler) {
            qWarning() << "No window-size plug-in is registered; the minimum window size is not set.";
            answer(false);
            return;
        }
        handler->setMinimumSize(width, height, std::move(answer));
    }

    void setMaximumSize(double width, double height, Answer answer) override
    {
        if (!handler) {
            qWarning() << "No window-size plug-in is registered; the maximum window size is not set.";
            answer(false);
            return;
        }
        handler->setMaximumSize(width, height, std::move(answer));
    }

    std::shared_ptr<WindowSizePlugin> handler;
};

// Like the window-size channel: the UI library keeps it from its start, and
// each URL goes to the launcher registered by the time it is opened.
class Engine::UrlLauncherChannel final : public UrlLauncher {
public:
    explicit UrlLauncherChannel(const Engine& engine) : m_engine(engine) {}

    bool launch(const QUrl& url) override
    {
        if (!m_engine.m_urlLauncher) {
            qWarning() << "No URL-launcher plug-in is registered; nothing is opened.";
            return false;
        }
        return m_engine.m_urlLauncher->launch(url);
    }

private:
    const Engine& m_engine;
};

class Engine::Registrar final : public PluginRegistrar {
public:
    Registrar(Engine& engine, std::string name) : m_engine(engine), m_name(std::move(name)) {}

    QWidget* view() const override { return m_engine.view(); }

    void setWindowSizePlugin(std::shared_ptr<WindowSizePlugin> plugin) override
    {
        if (m_engine.m_windowSize->handler)
            qWarning().noquote() << QString::fromStdString(m_name) << "replaces the window-size plug-in.";
        m_engine.m_windowSize->handler = std::move(plugin);
    }

    void setUrlLauncher(std::shared_ptr<UrlLauncher> launcher) override
    {
        if (m_engine.m_urlLauncher)
            qWarning().noquote() << QString::fromStdString(m_name) << "replaces the URL launcher.";
        m_engine.m_urlLauncher = std::move(launcher);
    }

private:
    Engine& m_engine;
    std::string m_name;
};

std::unique_ptr<Engine> Engine::create(const ProjectDescription& project, const QString& programFolder)
{
    const QDir folder(programFolder);
    const QString libraryPath = QDir::cleanPath(folder.absoluteFilePath(QDir::fromNativeSeparators(project.uiLibraryPath)));
    if (!QFileInfo(libraryPath).isFile()) {
        qWarning().noquote() << "The UI library" << libraryPath << "does not exist.";
        return nullptr;
    }
    // Never unloaded: widgets, resources and fonts of the UI library may
    // outlive the engine until the program ends.
    QLibrary library(libraryPath);
    if (!library.load()) {
        qWarning().noquote() << "The UI library could not be loaded:" << library.errorString();
        return nullptr;
    }
    auto entry = reinterpret_cast<VetranoAppCreateFn>(library.resolve(VETRANO_APP_ENTRY_SYMBOL));
    if (!entry) {
        qWarning().noquote() << "The UI library" << libraryPath << "has no entry point " VETRANO_APP_ENTRY_SYMBOL ".";
        return nullptr;
    }

    // The converter lives in the asset folder; without it every job fails, so
    // say so now rather than at the first job.
    const QString assets = QDir::cleanPath(folder.absoluteFilePath(QDir::fromNativeSeparators(project.assetsPath)));
    if (!QFileInfo(assets).isDir())
        qWarning().noquote() << "The asset folder" << assets << "does not exist; the converter cannot be started.";

    return std::unique_ptr<Engine>(new Engine(project, entry));
}

Engine::Engine(const ProjectDescription& project, VetranoAppCreateFn entry)
    : m_entry(entry),
      m_arguments(project.entrypointArguments),
      m_windowSize(std::make_unique<WindowSizeChannel>()),
      m_urlLauncherChannel(std::make_unique<UrlLauncherChannel>(*this))
{
    for (const std::string& argument : m_arguments)
        m_argv.push_back(argument.c_str());
}

Engine::~Engine() = default;

QWidget* Engine::run()
{
    if (m_view) {
        qWarning() << "The UI library has already been started by this engine.";
        return nullptr;
    }
    const int argc = static_cast<int>(m_argv.size());
    m_view = m_entry(nullptr, argc, argc > 0 ? m_argv.data() : nullptr, m_windowSize.get(), m_urlLauncherChannel.get());
    return m_view;
}

PluginRegistrar* Engine::registrarForPlugin(const std::string& name)
{
    auto& registrar = m_registrars[name];
    if (!registrar)
        registrar = std::make_unique<Registrar>(*this, name);
    return registrar.get();
}

} // namespace vetrano::host
