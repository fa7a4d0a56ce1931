#pragma once

#include "linkfile.h"
#include "linktext.h"

#include <QString>
#include <QUrl>

#include <string>
#include <string_view>
#include <vector>

// What a link's values may be, in the words every client shows: the dialog's
// prompts, the terminal command and the bookmark import trim and refuse the
// same values the same way.

// The longest URL or description a client may add: far beyond any address
// or title, yet short enough that a link always fits in a message to a
// browser (which takes at most 1 MB).
inline constexpr qsizetype MaxLinkValueLength = 65536;

// A typed URL or description as it is stored: without the blanks around it.
QString TrimmedLinkValue(const QString &value);

// Why a typed URL or description, once trimmed, cannot be stored in a file
// in `encoding`, or an empty string when it can. Neither may hold a line
// break or another control character, nor a description "|", nor be longer
// than MaxLinkValueLength characters. A URL must not
// be empty; one that Jump would never open (a leading "-", javascript: and
// data:) is refused with Jump's words. An empty description is fine: the
// list shows the URL.
QString UrlRefusal(const QString &url, LinkEncoding encoding);
QString DescriptionRefusal(const QString &description, LinkEncoding encoding);

// The one way typed text becomes a link's bytes: trimmed, refused as above,
// and written in `encoding`. False with the refusal, *bytes as it was.
bool TypedUrl(const QString &url, LinkEncoding encoding, std::string *bytes, QString *refusal);
bool TypedDescription(const QString &description, LinkEncoding encoding, std::string *bytes, QString *refusal);
// A new link's line from its URL and description as typed, the URL's
// refusal first.
bool TypedLine(const QString &url, const QString &description, LinkEncoding encoding, LinkLine *line,
               QString *refusal);

// Why entry 0 cannot be edited, and why it cannot be deleted.
QString FirstEntryIsFixed();
QString FirstEntryIsKept();
// Why an edit of `kind` at entry `row` (a move: to entry `to`) is refused
// because the first entry stays on top, where it is put back whenever the
// list is read: empty when it is not. Clients ask it before they prompt;
// the store refuses such an edit all the same.
QString FirstEntryRefusal(LinkEdit::Kind kind, int row, int to = -1);

// The URL that a link's value may be opened as, or an empty QUrl with the
// reason in plain words. A value without a scheme ("example.com") is taken
// as a web address, as a browser's address bar would; an absolute path is a
// local file. Refused: an empty value, a leading "-" (it would reach the
// desktop's handler as an option), and javascript: and data: URLs, which run
// or carry content instead of naming a page.
QUrl UrlToOpen(std::string_view value, QString *reason, LinkEncoding encoding = LinkEncoding::Utf8);

// The one URL comparison, the duplicate check of every client: a URL of the
// file is its text in the file's encoding, a typed one its text, both
// without the blanks around them (TrimmedLinkValue()).
//
// The first entry other than `ignoredRow` whose URL is `url`, or -1.
int FindLinkUrl(const LinkEntries &entries, const QString &url, int ignoredRow = -1);
// Every entry whose URL is `url`, in order.
std::vector<int> FindLinkUrls(const LinkEntries &entries, const QString &url);
