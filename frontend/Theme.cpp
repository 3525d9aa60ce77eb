/*
 * Supplies the fonts of the user interface from the faces bundled as Qt resources. loadFonts()
 * registers them once, and fixedFont() calls it itself before it looks for a face.
 */
#include "Theme.h"

#include <QDebug>
#include <QFontDatabase>
#include <QFontInfo>

// Stands outside the namespace because Q_INIT_RESOURCE cannot be used inside one.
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

QFont fixedFont(int pixelSize)
{
    // Without this the bundled face might not be registered yet, and Qt would substitute another
    // for it.
    loadFonts();
    QList<QFont> candidates;
    for (const QString& family : {fixedFontFamily, QStringLiteral("Liberation Mono"), QStringLiteral("Consolas"),
                                  QStringLiteral("Courier New")})
        candidates << QFont(family);
    // Position 1 puts the system's fixed face right after the bundled one and ahead of the other
    // named families.
    candidates.insert(1, QFontDatabase::systemFont(QFontDatabase::FixedFont));
    for (QFont candidate : std::as_const(candidates)) {
        candidate.setStyleHint(QFont::TypeWriter);
        candidate.setPixelSize(pixelSize);
        // QFontInfo describes the face Qt really found, so a missing family replaced by a
        // proportional one is passed over.
        if (QFontInfo(candidate).fixedPitch())
            return candidate;
    }
    qDebug() << "No fixed-pitch face found; the log is shown in the system's fixed face.";
    QFont fallback = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fallback.setPixelSize(pixelSize);
    return fallback;
}

bool loadFonts()
{
    // The static initialiser runs on the first call only; later calls return the stored result.
    // One loaded face out of the five is enough for true.
    static const bool loaded = [] {
        initAppResources();
        bool any = false;
        for (const char* face : {"OpenSans-Regular.ttf", "OpenSans-Semibold.ttf", "OpenSans-Bold.ttf",
                                 "DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf"}) {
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
