#pragma once

#include <QString>
#include <QUrl>

// Where the sites' icons are kept: in the user's cache, never in a links
// file, which stays the user's own text. One PNG for each site (scheme, host
// and port) under a hashed name, so that no host name ever makes a path.

// $XDG_CACHE_HOME/tolvane/icons (~/.cache/tolvane/icons by default).
QString IconCacheFolder();

// The site a web URL belongs to, "scheme://host:port" in lowercase with the
// port even when it is the scheme's default, so that one site has one
// name; empty for anything but http and https.
QString IconSiteOf(const QUrl &url);

// The file in `folder` that keeps `site`'s icon; empty for no site.
QString IconFileIn(const QString &folder, const QString &site);

// Replaces `site`'s icon file in `folder` (made when missing) with `png`,
// whole or not at all, through the store's own writer: every write checked,
// so a full disk leaves the old icon, or none, never a short one. The bytes
// must be an icon already checked and made ours. False, with why.
bool KeepIconFile(const QString &folder, const QString &site, const QByteArray &png, QString *why);
