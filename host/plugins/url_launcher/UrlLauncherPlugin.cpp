#include "UrlLauncherPlugin.h"

#include <QDebug>
#include <QDesktopServices>
#include <QUrl>

namespace {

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
        return QDesktopServices::openUrl(url);
    }
};

} // namespace

extern "C" void UrlLauncherPluginRegisterWithRegistrar(vetrano::host::PluginRegistrar* registrar)
{
    registrar->setUrlLauncher(std::make_shared<DesktopUrlLauncher>());
}
