#include "linkopener.h"

#include "linkvalues.h"

#include <QDesktopServices>

bool OpenLink(std::string_view value, QString *error, LinkEncoding encoding)
{
    const QUrl url = UrlToOpen(value, error, encoding);
    if (url.isEmpty())
        return false;
    if (!QDesktopServices::openUrl(url)) {
        *error = QStringLiteral("\"%1\" could not be opened: the desktop found no program to open it with.")
                     .arg(url.toDisplayString());
        return false;
    }
    return true;
}
