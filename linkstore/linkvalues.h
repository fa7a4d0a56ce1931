#pragma once

#include "linkfile.h"
#include "linktext.h"

#include <QString>
#include <QUrl>

#include <string_view>

// What a link's values may be, in the words every client shows: the dialog's
// prompts and the terminal command refuse the same values the same way.

// Why a typed URL or description cannot be stored in a file in `encoding`,
// or an empty string when it can. A URL that Jump would never open (a
// leading "-", javascript: and data:) is refused with Jump's words.
QString UrlRefusal(const QString &url, LinkEncoding encoding);
QString DescriptionRefusal(const QString &description, LinkEncoding encoding);

// Why entry 0 cannot be edited, and why it cannot be deleted.
QString FirstEntryIsFixed();
QString FirstEntryIsKept();

// The URL that a link's value may be opened as, or an empty QUrl with the
// reason in plain words. A value without a scheme ("example.com") is taken
// as a web address, as a browser's address bar would; an absolute path is a
// local file. Refused: an empty value, a leading "-" (it would reach the
// desktop's handler as an option), and javascript: and data: URLs, which run
// or carry content instead of naming a page.
QUrl UrlToOpen(std::string_view value, QString *reason, LinkEncoding encoding = LinkEncoding::Utf8);

// The first entry whose URL is `url`, both trimmed and compared as shown in
// the file's encoding, or -1: the duplicate check of every client.
int FindLinkUrl(const LinkEntries &entries, const QString &url);
