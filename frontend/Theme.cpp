#include "Theme.h"

#include <QDebug>
#include <QFontDatabase>

static void initAppResources()
{
    Q_INIT_RESOURCE(app);
}

namespace vetrano::theme {

QFont font(int pixelSize, QFont::Weight weight)
{
    QFont f(fontFamily);
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    return f;
}

bool loadFonts()
{
    static const bool loaded = [] {
        initAppResources();
        bool any = false;
        for (const char* face : {"OpenSans-Regular.ttf", "OpenSans-Semibold.ttf", "OpenSans-Bold.ttf"}) {
            const QString path = QStringLiteral(":/fonts/") + QLatin1String(face);
            if (QFontDatabase::addApplicationFont(path) >= 0)
                any = true;
            else
                qDebug().noquote() << "Font could not be loaded:" << path;
        }
        return any;
    }();
    return loaded;
}

} // namespace vetrano::theme
