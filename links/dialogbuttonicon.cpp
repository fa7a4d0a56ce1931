#include "dialogbuttonicon.h"

#include <QImageReader>
#include <QPixmap>
#include <QWidget>

#include <cstring>

namespace {

// Where Qt's common style keeps the button's image, less its size and
// suffix; null for a button this does not know.
const char *qtImageOf(QStyle::StandardPixmap which)
{
    switch (which) {
    case QStyle::SP_DialogOkButton:
        return ":/qt-project.org/styles/commonstyle/images/standardbutton-ok";
    case QStyle::SP_DialogCancelButton:
        return ":/qt-project.org/styles/commonstyle/images/standardbutton-cancel";
    default:
        return nullptr;
    }
}

// The styles that come with Qt and take these icons from the common style.
bool drawsQtImages(const QStyle *style)
{
    const char *name = style->metaObject()->className();
    return std::strcmp(name, "QFusionStyle") == 0 || std::strcmp(name, "QWindowsStyle") == 0;
}

} // namespace

QIcon DialogButtonIcon(const QWidget *button, QStyle::StandardPixmap which)
{
    QStyle *style = button->style();
    const char *image = qtImageOf(which);
    if (!image || !drawsQtImages(style) || !QIcon::themeName().isEmpty())
        return style->standardIcon(which, nullptr, button);
    QIcon icon;
    for (int size : {16, 32}) {
        // Told the format, the reader asks no plugin.
        QImageReader reader(QStringLiteral("%1-%2.png").arg(QLatin1String(image)).arg(size), "png");
        reader.setAutoDetectImageFormat(false);
        const QImage read = reader.read();
        if (read.isNull())
            return style->standardIcon(which, nullptr, button);
        icon.addPixmap(QPixmap::fromImage(read));
    }
    return icon;
}
