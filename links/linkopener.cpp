#include "linkopener.h"

#include "linktext.h"

#include <QDesktopServices>
#include <QRegularExpression>

QUrl UrlToOpen(std::string_view value, QString *reason, LinkEncoding encoding)
{
    const QString text = DecodeLinkText(value, encoding).trimmed();
    const auto refuse = [&](const QString &why) {
        *reason = QStringLiteral("\"%1\" was not opened: %2").arg(text, why);
        return QUrl();
    };

    if (text.isEmpty()) {
        *reason = QStringLiteral("This link has no URL.");
        return {};
    }
    if (text.startsWith(QLatin1Char('-')))
        return refuse(QStringLiteral("a link must not start with \"-\"."));

    // A value that names its scheme is taken as it is; anything else as a
    // browser's address bar would take it, which also knows "host:port".
    static const QRegularExpression hierarchical(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    const QUrl url = hierarchical.match(text).hasMatch() ? QUrl(text, QUrl::TolerantMode) : QUrl::fromUserInput(text);
    if (!url.isValid() || url.isEmpty())
        return refuse(QStringLiteral("it is not a web address or a file that can be opened."));
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("javascript") || scheme == QLatin1String("data"))
        return refuse(QStringLiteral("javascript: and data: links are not opened from this list, as they run "
                                     "a script or carry a page of their own."));
    return url;
}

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
