#pragma once

#include "linkedit.h"
#include "linklines.h"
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

// The largest links file read or written: ten times a million links. A
// bigger file is refused before a byte is read, and no save makes one.
inline constexpr qint64 MaxLinkFileSize = qint64(256) * 1024 * 1024;

// Begins a file that is UTF-8 for sure; kept by every save.
inline constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

// Written, in this order, when the file does not exist.
extern const std::array<DefaultLink, 6> DefaultLinks;

// The whole first default line. Loading puts it back on top when line 0 is
// anything else, so the maker's entry can never be lost.
std::string_view AnchorLink();

// A line's two parts: the description before its first "|", the URL after
// it. A line without "|" is all URL, and a save writes it with "|" in front.
// `separator` is where the "|" is, std::string_view::npos for none.
struct LinkLineParts
{
    std::string_view description;
    std::string_view url;
};
inline LinkLineParts SplitLinkLine(std::string_view line, size_t separator)
{
    // An empty description still points into the line: never a null pointer
    // to copy from.
    if (separator == std::string_view::npos)
        return {line.substr(0, 0), line};
    return {line.substr(0, separator), line.substr(separator + 1)};
}
inline LinkLineParts SplitLinkLine(std::string_view line)
{
    return SplitLinkLine(line, line.find('|'));
}

// The link list: its lines as the file holds them, each split at its first
// "|" when read (a line without one is all URL), whether the file began with
// a UTF-8 byte-order mark (written back by every save), the file's encoding,
// for what is typed into it, and, when the links can only be shown, why they
// cannot be changed. Copies are cheap: they share the bytes.
class LinkEntries
{
public:
    qsizetype count() const { return m_lines.count(); }
    std::string_view description(qsizetype row) const;
    std::string_view url(qsizetype row) const;
    LinkLine line(qsizetype row) const { return {std::string(description(row)), std::string(url(row))}; }
    // The row holding `line` nearest to `nearRow`, the upper of two equally
    // near, or -1: how an edit finds the entry it names, and how a list read
    // again finds the entry that was selected.
    int findLine(const LinkLine &line, int nearRow) const;
    // A value of this list as text, read in the file's encoding.
    QString text(std::string_view bytes) const { return DecodeLinkText(bytes, encoding); }

    // Calls `visit(row, description, url)` with every entry in order: faster
    // than reading them by row for a pass over a big list.
    template<typename Visit>
    void forEachEntry(Visit visit) const
    {
        qsizetype row = 0;
        m_lines.forEach([&](std::string_view line, size_t separator) {
            const LinkLineParts parts = SplitLinkLine(line, separator);
            visit(row++, parts.description, parts.url);
        });
    }

    // `line` becomes entry `row`.
    void insert(qsizetype row, const LinkLine &line);
    void removeAt(qsizetype row) { m_lines.removeAt(row); }

    bool utf8Bom = false;
    LinkEncoding encoding = LinkEncoding::Utf8;
    QString readOnlyReason;

private:
    // The store's own code reaches the lines as the file holds them
    // (linkentrieslines.h); clients read entries.
    friend struct LinkEntriesLines;
    LinkLines m_lines;
};

// Splits the whole content of a links file into entries, putting
// AnchorLink() on top when the first line is anything else (an empty file
// stays empty). Returns whether it did, so that the file needs rewriting
// with its lines as read below the anchor.
bool ParseLinks(QByteArray bytes, LinkEntries *entries);

