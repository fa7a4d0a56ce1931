#pragma once

#include "iconcachelocation.h"

#include <QImage>
#include <QString>
#include <QUrl>

// The sites' icons kept in the user's cache (iconcachelocation.h): what
// comes in is checked and made ours (siteiconimage.h) before it is written,
// atomically, and what is read back is checked again, since a file in a
// cache may be replaced by anyone with the user's rights.
class SiteIconCache
{
public:
    explicit SiteIconCache(QString folder = IconCacheFolder());

    const QString &folder() const { return m_folder; }

    // Keeps the icon in `bytes` for the site of the web URL `url`. False,
    // with *why, when the URL is no web address, the icon is refused, or it
    // cannot be written; nothing is written then.
    bool store(const QUrl &url, const QByteArray &bytes, QString *why) const;

    // The icon kept for `site` (IconSiteOf()); null when there is none, or
    // its file is not a small PNG of ours.
    QImage load(const QString &site) const;

    // Whether the folder holds any icon at all; one look, not a listing.
    bool holdsAny() const;

private:
    QString m_folder;
};
