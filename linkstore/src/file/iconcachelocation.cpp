#include "iconcachelocation.h"

#include <QCryptographicHash>
#include <QStandardPaths>

QString IconCacheFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/tolvane/icons");
}

QString IconSiteOf(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    const bool https = scheme == QLatin1String("https");
    if ((!https && scheme != QLatin1String("http")) || url.host().isEmpty())
        return {};
    return scheme + QStringLiteral("://") + url.host().toLower() + QLatin1Char(':')
           + QString::number(url.port(https ? 443 : 80));
}

QString IconFileIn(const QString &folder, const QString &site)
{
    if (site.isEmpty())
        return {};
    const QByteArray digest = QCryptographicHash::hash(site.toUtf8(), QCryptographicHash::Sha256).toHex();
    return folder + QLatin1Char('/') + QString::fromLatin1(digest.left(32)) + QStringLiteral(".png");
}
