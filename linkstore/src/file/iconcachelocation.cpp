/*
 * Keeps site icons as PNG files in a cache folder, one file per web site. IconSiteOf reduces an
 * http or https address to a site key of scheme, lower-case host and port. IconFileIn turns that
 * key into a hashed file name. KeepIconFile makes the folder and writes the bytes through
 * AtomicLineWriter.
 */
#include "iconcachelocation.h"

#include "atomiclinewriter.h"

#include <QCryptographicHash>
#include <QDir>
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
    // The file name is the first 32 hex digits of the key's SHA-256, so it needs no escaping
    // whatever the host holds.
    return folder + QLatin1Char('/') + QString::fromLatin1(digest.left(32)) + QStringLiteral(".png");
}

bool KeepIconFile(const QString &folder, const QString &site, const QByteArray &png, QString *why)
{
    const QString fileName = IconFileIn(folder, site);
    if (fileName.isEmpty()) {
        *why = QStringLiteral("not a web address");
        return false;
    }
    // mkpath also succeeds when the folder is already there.
    if (!QDir().mkpath(folder)) {
        *why = QStringLiteral("cannot create %1").arg(folder);
        return false;
    }
    AtomicLineWriter writer(fileName);
    writer.add({png.constData(), size_t(png.size())});
    QString reason;
    QString syncFailure;
    if (!writer.commitFile(&reason, &syncFailure)) {
        *why = QStringLiteral("cannot write %1: %2").arg(fileName, reason);
        return false;
    }
    // An icon whose folder could not be synced is at most fetched again.
    return true;
}
