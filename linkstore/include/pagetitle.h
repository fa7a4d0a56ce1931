#pragma once

#include <QByteArray>
#include <QString>

// What a web page calls itself, as a new link's description.

// The most of a page read for its title: a <title> sits in the head, near
// the top; a page that has none so far has none worth waiting for.
inline constexpr qsizetype MaxPageTitleBytes = 256 * 1024;

// The text of the first <title> in `html`, the start of a page (at most
// MaxPageTitleBytes are looked at), in the charset `contentType` names
// ("text/html; charset=..."), else the one a META names, else UTF-8; made a
// description the list can hold: blanks and line breaks run together into
// one space, control characters dropped, "|" (which ends a description in
// the file) written as "¦", and cut to MaxLinkValueLength characters. Empty
// when there is no title, or nothing but blanks in it.
QString PageTitle(const QByteArray &html, const QByteArray &contentType);
