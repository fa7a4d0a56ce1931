#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// An icon from outside (a site's answer, a browser's tab) is read as an
// attacker would write it: no more than MaxSiteIconBytes, a format from a
// short list (PNG, ICO, GIF, JPEG, BMP, WebP where Qt can read it; never
// SVG or any other markup), and its declared size checked before a single
// pixel is decoded, so that a small file declaring a huge image costs
// nothing. What is taken is scaled down to at most SiteIconSide square:
// the cache holds only small PNGs of our own. On Qt 6 the decoders may
// also allocate no more than a few MB while an icon is read; Qt 5 has no
// such limit, and relies on the declared size alone (only the cache's own
// small PNGs are read there: the editor plugin draws, it does not fetch).

inline constexpr qsizetype MaxSiteIconBytes = 256 * 1024;
inline constexpr int SiteIconSide = 32;
// The most an icon may declare on either side (favicons come at up to 512).
inline constexpr int MaxDeclaredIconSide = 1024;

// The icon in `bytes`, at most SiteIconSide on either side; null, with
// *refusal in a few words, when it is refused.
QImage DecodeSiteIcon(const QByteArray &bytes, QString *refusal);

// A file of the cache, which anyone may have replaced: only a PNG of at
// most SiteIconSide square is read; null, with *refusal, otherwise.
QImage DecodeCachedIcon(const QByteArray &bytes, QString *refusal);

// `icon` as the PNG the cache keeps.
QByteArray SiteIconPng(const QImage &icon);
