#include "HostMain.h"

#include "HostWindow.h"
#include "ProjectDescription.h"
#include "QtTranslations.h"

#include <QApplication>
#include <QIcon>

namespace vetrano::host {

int RunHost(int& argc, char** argv, std::vector<std::string> entrypointArguments)
{
    QApplication application(argc, argv);
    // The end of the program follows the main window alone; the file dialogs
    // of the UI library are top-level windows too.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/vetrano_gfi_tool.png")));
    QGuiApplication::setDesktopFileName(QStringLiteral("vetrano_gfi_tool"));
    installQtTranslations();

    ProjectDescription project = ProjectDescription::fromDataFolder(QStringLiteral("data"));
    project.entrypointArguments = std::move(entrypointArguments);

    HostWindow window(std::move(project));
    if (!window.OpenWindow(QStringLiteral("vetrano_gfi_tool"), QPoint(10, 10), QSize(1280, 720)))
        return 1;
    window.SetQuitWhenClosed(true);
    return application.exec();
}

} // namespace vetrano::host
