#include "linkopener.h"

#include "linktext.h"

#include <QDesktopServices>
#include <QRegularExpression>

namespace {

bool hasScheme(const QString &text)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    return scheme.match(text).hasMatch();
}

} // namespace

QUrl UrlToOpen(std::string_view value, QString *reason)
{
    const QString text = DecodeLinkText(value);
    const auto refuse = [&](const QString &why) {
        *reason = QStringLiteral("\"%1\" was not opened: %2").arg(text, why);
        return QUrl();
    };

    if (text.isEmpty()) {
        *reason = QStringLiteral("This link has no URL.");
        return {};
    }
    if (text.trimmed().startsWith(QLatin1Char('-')))
        return refuse(QStringLiteral("a link must not start with \"-\"."));
    if (text.startsWith(QLatin1Char('/')))
        return QUrl::fromLocalFile(text);
    if (!hasScheme(text))
        return refuse(QStringLiteral("it has neither a URL scheme (such as http://) nor an absolute path."));

    const QUrl url(text, QUrl::TolerantMode);
    if (!url.isValid())
        return refuse(QStringLiteral("it is not a valid URL (%1).").arg(url.errorString()));
    return url;
}

bool OpenLink(std::string_view value, QString *error)
{
    const QUrl url = UrlToOpen(value, error);
    if (url.isEmpty())
        return false;
    if (!QDesktopServices::openUrl(url)) {
        *error = QStringLiteral("\"%1\" could not be opened: the desktop found no program to open it with.")
                     .arg(url.toDisplayString());
        return false;
    }
    return true;
}
