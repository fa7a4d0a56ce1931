/*
 * Keeps site icons as PNG files in one folder, fixed at construction and shared by all three
 * methods. store() finds the URL's site, decodes the bytes with their checks and re-encodes the
 * icon as PNG, then hands that PNG to KeepIconFile. load() opens a site's file, checks what it is
 * and how large, and decodes it again under the stricter cached-icon rules.
 */
#include "siteiconcache.h"

#include "siteiconimage.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

SiteIconCache::SiteIconCache(QString folder)
    : m_folder(std::move(folder))
{
}

bool SiteIconCache::store(const QUrl &url, const QByteArray &bytes, QString *why) const
{
    const QString site = IconSiteOf(url);
    if (site.isEmpty()) {
        *why = QStringLiteral("not a web address");
        return false;
    }
    QString refusal;
    const QImage icon = DecodeSiteIcon(bytes, &refusal);
    if (icon.isNull()) {
        *why = QStringLiteral("icon refused: %1").arg(refusal);
        return false;
    }
    const QByteArray png = SiteIconPng(icon);
    if (png.isEmpty()) {
        *why = QStringLiteral("icon could not be made a PNG");
        return false;
    }
    // Only the PNG made here reaches the file, never the bytes as they were received.
    return KeepIconFile(m_folder, site, png, why);
}

QImage SiteIconCache::load(const QString &site) const
{
    const QString name = IconFileIn(m_folder, site);
    if (name.isEmpty())
        return {};
    // Opened without waiting and then looked at, not looked at and then
    // opened: a FIFO or a device put there meanwhile would hold the dialog.
    const int fd = ::open(QFile::encodeName(name).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    // A missing file, a permission error or any other failure to open reads as no icon.
    if (fd < 0)
        return {};
    QFile file;
    // Once QFile holds the descriptor it closes it, which covers the return after fstat; only a
    // failed open leaves the close to this code.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return {};
    }
    struct stat status = {};
    // fstat checks the very file that was opened, whatever the name points to later. Anything not
    // regular, or larger than MaxSiteIconBytes, is no icon.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > MaxSiteIconBytes)
        return {};
    QString refusal;
    // Reading one byte past the limit lets decode refuse a file that grew after fstat, since it
    // then exceeds MaxSiteIconBytes.
    return DecodeCachedIcon(file.read(MaxSiteIconBytes + 1), &refusal);
}

bool SiteIconCache::holdsAny() const
{
    QDirIterator icons(m_folder, {QStringLiteral("*.png")}, QDir::Files);
    // The first match is enough: hasNext answers without listing the rest of the folder.
    return icons.hasNext();
}
