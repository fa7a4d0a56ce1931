#pragma once

#include "bytestringlist.h"

#include <QString>

#include <array>
#include <string_view>

// The links file: one entry per line, "description|URL", every line ended by
// CR LF. Users edit it by hand, so its exact bytes are the contract.

struct DefaultLink
{
    std::string_view description;
    std::string_view url;
};

// Written, in this order, when the file does not exist.
extern const std::array<DefaultLink, 6> DefaultLinks;

// The whole first default line. Loading puts it back on top when line 0 is
// anything else, so the maker's entry can never be lost.
std::string_view AnchorLink();

// The two index-aligned halves of the link list, and whether the file began
// with a UTF-8 byte-order mark (written back by the next save).
struct LinkEntries
{
    ByteStringList descriptions;
    ByteStringList urls;
    bool utf8Bom = false;
};

// Splits file content into lines. CR LF, LF and a lone CR end a line; a last
// line without an end is still a line; an empty input has no lines.
ByteStringList SplitLines(const QByteArray &bytes, qsizetype start = 0);

// Reads the file, creating it with DefaultLinks when missing and rewriting it
// when its first line is not AnchorLink() (an empty file stays empty).
// On failure returns false with a message naming the file and the reason;
// the file keeps its previous content.
bool LoadLinks(const QString &fileName, LinkEntries *entries, QString *error);

// Replaces the file with "description|URL" lines, as many as there are URLs, atomically: on failure it
// returns false with a message and the file keeps its previous content.
bool SaveLinkEntries(const QString &fileName, const ByteStringList &descriptions, const ByteStringList &urls,
                     bool utf8Bom, QString *error);
