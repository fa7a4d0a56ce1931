#pragma once

#include <QByteArray>
#include <QUrl>

// Where a web page says its icon is.

// The first <link rel="icon"> (or "shortcut icon") in `html`, the start of
// the page at `pageUrl` (at most MaxPageTitleBytes are looked at), resolved
// against it; an SVG one is passed over, and so is one that is no web
// address. Else the site's /favicon.ico. Empty when `pageUrl` is no web
// address.
QUrl PageIconUrl(const QByteArray &html, const QUrl &pageUrl);
