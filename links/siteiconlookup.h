#pragma once

#include "siteiconcache.h"

#include <QHash>
#include <QPixmap>
#include <QString>

// The sites' icons the list shows beside its links. Never fetched: only
// read from the cache, when a row is painted, once for each site, and then
// kept in memory, so that opening and filtering a long list cost nothing
// more than without icons.
class SiteIconLookup
{
public:
    // Icons `side` pixels square, from the cache in `folder`.
    explicit SiteIconLookup(int side, QString folder = IconCacheFolder());

    // Whether the cache held any icon when the list opened: without one,
    // the rows leave no room for icons and look as they always did.
    bool any() const { return m_any; }
    int side() const { return m_side; }

    // The icon of the site of `url` (a link's URL as shown); null when none
    // is kept, or its file is broken.
    QPixmap iconFor(const QString &url) const;

private:
    SiteIconCache m_cache;
    int m_side;
    bool m_any;
    mutable QHash<QString, QPixmap> m_icons;
};
