#include "UrlLauncherPlugin.h"

#include <QDebug>
#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

namespace {

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
// Qt only starts xdg-open and takes that for success; on a desktop without a
// handler for the file xdg-open then fails where nobody sees it. Its exit
// status says whether something opened the file. A handler that keeps
// xdg-open waiting is taken as one that opened it.
bool openLocalFile(const QUrl& url)
{
    auto* process = new QProcess;
    process->setProgram(QStringLiteral("xdg-open"));
    process->setArguments({url.toString(QUrl::FullyEncoded)});
    process->setStandardInputFile(QProcess::nullDevice());
    process->start();
    if (!process->waitForStarted(5000)) {
        qWarning().noquote() << "xdg-open could not be started:" << process->errorString();
        delete process;
        return false;
    }
    if (!process->waitForFinished(3000)) {
        QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
        return true;
    }
    const bool opened = process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
    if (!opened)
        qWarning().noquote() << "xdg-open could not open" << url.toString() << ":"
                             << QString::fromLocal8Bit(process->readAllStandardError()).trimmed();
    delete process;
    return opened;
}
#endif

class DesktopUrlLauncher final : public vetrano::host::UrlLauncher {
public:
    bool launch(const QUrl& url) override
    {
        // A relative URL would be taken as a local file; only a URL with a
        // scheme names something the desktop can open on purpose.
        if (!url.isValid() || url.isRelative()) {
            qWarning().noquote() << "Not a URL to open:" << url.toString();
            return false;
        }
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
        if (url.isLocalFile())
            return openLocalFile(url);
#endif
        return QDesktopServices::openUrl(url);
    }
};

} // namespace

extern "C" void UrlLauncherPluginRegisterWithRegistrar(vetrano::host::PluginRegistrar* registrar)
{
    registrar->setUrlLauncher(std::make_shared<DesktopUrlLauncher>());
}
