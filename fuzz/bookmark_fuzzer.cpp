// libFuzzer target over the bookmark file's reader and the import's plan.
// An input whose first byte is below 0x10 describes a file: a charset, then
// links, folders, deep nests and stray markup, whose values are the input's
// own bytes (NULs, bad sequences, references, line breaks) kept from closing
// their tag. Every link it writes must come back, in order, its title and
// URL read to their ends (each ends in a mark of its own). Any other input
// is a file as it is. Either way: the plan accounts for every link read,
// none of its values splits a line, memory stays linear in the file, and
// the text decoder gives the same text however the file is cut in pieces.
#include "bookmarkhtml.h"
#include "bookmarkimport.h"
#include "bookmarktext.h"
#include "linkfile.h"
#include "linktext.h"

#include <QByteArray>
#include <QString>

#include <sanitizer/allocator_interface.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

[[noreturn]] void fail(const char *what, const QString &detail = {})
{
    std::fprintf(stderr, "bookmark_fuzzer: %s %s\n", what, qPrintable(detail));
    std::abort();
}

class Ops
{
public:
    Ops(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}
    bool more() const { return m_at < m_size; }
    uint8_t next() { return m_at < m_size ? m_data[m_at++] : 0; }
    // The next 0 to 63 bytes, as a value.
    std::string bytes()
    {
        const size_t length = std::min<size_t>(next() % 64, m_size - m_at);
        std::string value(reinterpret_cast<const char *>(m_data) + m_at, length);
        m_at += length;
        return value;
    }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_at = 0;
};

std::string without(std::string value, char c)
{
    value.erase(std::remove(value.begin(), value.end(), c), value.end());
    return value;
}

// Each starts with a byte no charset here takes as the second of a pair, so
// that a value's last byte cannot swallow it.
std::string urlMark(size_t link)
{
    return "#s" + std::to_string(link);
}

std::string titleMark(size_t link)
{
    return " =t" + std::to_string(link) + "=";
}

// A file made from the input, and how many links it holds.
struct MadeFile
{
    std::string html;
    size_t links = 0;
};

MadeFile makeFile(Ops *ops, uint8_t charset)
{
    static const char *const Heads[] = {
        "",
        "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n",
        "<meta charset=\"windows-1252\">\n",
        "<meta charset=\"Shift_JIS\">\n",
        "<meta charset=\"EUC-JP\">\n",
        "<meta charset=\"GBK\">\n",
        "<meta charset=\"ISO-8859-5\">\n",
        "<meta charset=\"x-no-such\">\n",
        "\xEF\xBB\xBF",
    };
    // Markup that opens nothing that would swallow what follows.
    static const char *const Stray[] = {
        "<HR>", "<p>", "<DD>note ", "</body>", "</html>", "<html>", "<body>", "<!-- a <A HREF=x> -->",
        "</DT>", "</A>", "</H3>", "<br>", "<!DOCTYPE NETSCAPE-Bookmark-file-1>", "<?x?>", "</DL><p>", "<DT>",
    };
    MadeFile made;
    made.html = Heads[charset % (sizeof Heads / sizeof *Heads)];
    made.html += "<DL><p>\n";
    // Deep enough that a cost square in the depth shows, few enough to run fast.
    constexpr int MaxDepth = 2000;
    int depth = 0;
    const auto link = [&made](const std::string &url, const std::string &title) {
        made.html += "<DT><A HREF=\"" + without(url, '"') + urlMark(made.links) + "\" ADD_DATE=\"1\">"
                     + without(title, '<') + titleMark(made.links) + "</A>\n";
        ++made.links;
    };
    while (ops->more()) {
        switch (ops->next() % 6) {
        case 0:
        case 1: {
            const std::string url = ops->bytes();
            link(url, ops->bytes());
            break;
        }
        case 2:
            made.html += "<DT><H3>" + without(ops->bytes(), '<') + "</H3>\n<DL><p>\n";
            break;
        case 3:
            made.html += "</DL><p>\n";
            break;
        case 4:
            made.html += Stray[ops->next() % (sizeof Stray / sizeof *Stray)];
            break;
        case 5: {
            // Deep: a link in each of up to 2,040 folders, never closed.
            const int levels = std::min(ops->next() * 8, MaxDepth - depth);
            depth += levels;
            for (int level = 0; level < levels; ++level) {
                made.html += "<DT><H3>F</H3><DL><p>";
                link("http://d/", "d");
            }
            break;
        }
        }
    }
    return made;
}

bool splitsALine(const QString &text)
{
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
}

void checkPlan(const std::vector<Bookmark> &bookmarks, const LinkEntries &entries, BookmarkFolders folders)
{
    const BookmarkImport plan = PlanBookmarkImport(entries, bookmarks, folders);
    if (plan.added.size() + plan.duplicates.size() + plan.skipped.size() != bookmarks.size())
        fail("a link is not accounted for in the plan");
    for (const auto *links : {&plan.added, &plan.duplicates, &plan.skipped}) {
        for (const ImportedBookmark &link : *links) {
            if (splitsALine(link.description) || splitsALine(link.url))
                fail("a planned value splits a line:", link.description + QLatin1Char('|') + link.url);
            if (links != &plan.added && link.reason.isEmpty())
                fail("a link left out without a reason:", link.url);
        }
    }
    for (const ImportedBookmark &link : plan.added) {
        if (link.description.contains(QLatin1Char('|')))
            fail("an added description holds \"|\":", link.description);
    }
    for (const LinkEdit &edit : plan.edits(entries)) {
        if (edit.line.description.find_first_of("|\r\n") != std::string::npos
            || edit.line.url.find_first_of("\r\n") != std::string::npos)
            fail("an edit's line would split the file");
    }
}

// The decoder's text must not depend on where the pieces end.
void checkPieces(const std::string &html, Ops *cuts)
{
    using Charset = BookmarkTextDecoder::Charset;
    for (const Charset charset : {Charset::Utf8, Charset::Windows1252, Charset::Utf16Le, Charset::Other}) {
        std::string whole;
        std::string cut;
        {
            BookmarkTextDecoder decoder(charset, "Shift_JIS");
            decoder.decode(html, &whole);
            decoder.finish(&whole);
        }
        BookmarkTextDecoder decoder(charset, "Shift_JIS");
        // Some 16 cuts or more, anywhere.
        const size_t longest = std::max<size_t>(7, html.size() / 8);
        for (size_t at = 0; at < html.size();) {
            const size_t length = std::min<size_t>(1 + (cuts->next() * 257 + cuts->next()) % longest, html.size() - at);
            decoder.decode(std::string_view(html).substr(at, length), &cut);
            at += length;
        }
        decoder.finish(&cut);
        if (whole != cut)
            fail("the decoded text depends on where the pieces end");
        if (whole.find('\0') != std::string::npos || DetectLinkEncoding(whole) != LinkEncoding::Utf8)
            fail("the parser would be given a NUL or bytes that are not UTF-8");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Ops ops(data, size);
    MadeFile made;
    const bool described = size > 0 && data[0] < 0x10;
    if (described) {
        ops.next();
        made = makeFile(&ops, data[0]);
    } else {
        made.html.assign(reinterpret_cast<const char *>(data), size);
    }

    // Sampled at every link: what the reader holds while it reads.
    const size_t before = __sanitizer_get_current_allocated_bytes();
    size_t peak = before;
    std::vector<Bookmark> bookmarks;
    QString reason;
    const bool read = ParseBookmarkHtml(made.html,
                                        [&](const Bookmark &bookmark) {
                                            bookmarks.push_back(bookmark);
                                            peak = std::max(peak, __sanitizer_get_current_allocated_bytes());
                                        },
                                        &reason);
    if (peak - before > 32 * made.html.size() + (4 << 20))
        fail("memory grows faster than the file:", QString::number(peak - before));
    if (!read && reason.isEmpty())
        fail("a read failed without a reason");
    if (described) {
        if (!read)
            fail("a file of links did not read:", reason);
        if (bookmarks.size() != made.links)
            fail("links were dropped or made up:", QString::number(bookmarks.size()));
        for (size_t i = 0; i < bookmarks.size(); ++i) {
            if (!bookmarks[i].url.endsWith(QString::fromStdString(urlMark(i)))
                || !bookmarks[i].title.endsWith(QString::fromStdString(titleMark(i))))
                fail("a value was cut:", bookmarks[i].title + QLatin1Char('|') + bookmarks[i].url);
        }
    }
    if (read) {
        // Planning does not depend on depth: a deep file's first and last
        // links stand for it, and the fuzzer runs on.
        if (bookmarks.size() > 600)
            bookmarks.erase(bookmarks.begin() + 300, bookmarks.end() - 300);
        // A list that holds the marks' first URL, in each encoding.
        const QByteArray list = QByteArray(AnchorLink().data(), qsizetype(AnchorLink().size()))
                                + "\r\nOld|http://d/#s0\r\n";
        LinkEntries utf8;
        ParseLinks(list, &utf8);
        LinkEntries windows1252;
        ParseLinks(list + "Caf\xe9|http://cafe/\r\n", &windows1252);
        checkPlan(bookmarks, utf8, BookmarkFolders::InDescription);
        checkPlan(bookmarks, windows1252, BookmarkFolders::Dropped);
    }
    Ops cuts(data, size);
    checkPieces(made.html.size() <= 65536 ? made.html : made.html.substr(0, 65536), &cuts);
    return 0;
}
