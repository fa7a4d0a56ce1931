#pragma once

#include "bytestringlist.h"
#include "linkedit.h"
#include "linktext.h"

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

// The two index-aligned halves of the link list, whether the file began
// with a UTF-8 byte-order mark (written back by the next save), the file's
// encoding, for what is typed into it, and, when the links can only be shown,
// why they cannot be changed.
struct LinkEntries
{
    qsizetype count() const { return urls.count(); }
    std::string_view description(qsizetype row) const { return descriptions.at(row); }
    std::string_view url(qsizetype row) const { return urls.at(row); }
    LinkLine line(qsizetype row) const { return {std::string(description(row)), std::string(url(row))}; }
    // A value of this list as text, read in the file's encoding.
    QString text(std::string_view bytes) const { return DecodeLinkText(bytes, encoding); }

    ByteStringList descriptions;
    ByteStringList urls;
    bool utf8Bom = false;
    LinkEncoding encoding = LinkEncoding::Utf8;
    QString readOnlyReason;
};

class AtomicLineWriter;

// Splits file content into lines. CR LF, LF and a lone CR end a line; a last
// line without an end is still a line; an empty input has no lines.
// With `encoding`, also tells the file's encoding, line by line while each
// line is still in the cache: a second pass over a big file costs more.
ByteStringList SplitLines(const QByteArray &bytes, qsizetype start = 0, LinkEncoding *encoding = nullptr);

// Splits the whole content of a links file into entries, putting
// AnchorLink() on top when the first line is anything else (an empty file
// stays empty). Returns whether it did, so that the file needs rewriting;
// *lines then gets its lines as read, with the anchor line on top.
bool ParseLinks(QByteArray bytes, LinkEntries *entries, ByteStringList *lines = nullptr);

// Writes the entries as the file's lines, the byte-order mark first if any.
void WriteLinkEntries(AtomicLineWriter *writer, const LinkEntries &entries);
// Writes lines as they are, the byte-order mark first when `utf8Bom`.
void WriteLines(AtomicLineWriter *writer, const ByteStringList &lines, bool utf8Bom);

// Reads the file, creating it with DefaultLinks when missing and rewriting it
// when its first line is not AnchorLink() (an empty file stays empty); see
// LinkStore::load(), which this is. On failure returns false with a message
// naming the file and the reason; the file keeps its previous content.
bool LoadLinks(const QString &fileName, LinkEntries *entries, QString *error);

// Replaces the file with "description|URL" lines, as many as there are URLs,
// atomically and under the file's lock, whatever the file holds now: on
// failure it returns false with a message and the file keeps its previous
// content. LinkStore::commit() is the save that checks first.
bool SaveLinkEntries(const QString &fileName, const ByteStringList &descriptions, const ByteStringList &urls,
                     bool utf8Bom, QString *error);
