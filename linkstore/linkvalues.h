#pragma once

#include "linkfile.h"
#include "linktext.h"

#include <QString>
#include <QUrl>

#include <string_view>

// What a link's values may be, in the words every client shows: the dialog's
// prompts, the terminal command and the bookmark import trim and refuse the
// same values the same way.

// A typed URL or description as it is stored: without the blanks around it.
QString TrimmedLinkValue(const QString &value);

// Why a typed URL or description, once trimmed, cannot be stored in a file
// in `encoding`, or an empty string when it can. Neither may hold a line
// break or another control character, nor a description "|". A URL must not
// be empty; one that Jump would never open (a leading "-", javascript: and
// data:) is refused with Jump's words. An empty description is fine: the
// list shows the URL.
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

// A URL of the file as the duplicate check compares it: its text in the
// file's encoding, trimmed as a typed value is.
QString ComparableUrl(std::string_view bytes, LinkEncoding encoding);

// The first entry other than `ignoredRow` whose URL is `url`, both compared
// as ComparableUrl() and TrimmedLinkValue() give them, or -1: the duplicate
// check of every client.
int FindLinkUrl(const LinkEntries &entries, const QString &url, int ignoredRow = -1);
