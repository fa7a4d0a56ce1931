#include "bookmarkhtml.h"

#include "linktext.h"
#include "safefileread.h"

#include <QDir>

#include <libxml/HTMLparser.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace {

// Fed to the parser in pieces, so that it never holds a second copy of a
// file that icons make tens of megabytes.
constexpr size_t ChunkSize = 256 * 1024;

bool is(const xmlChar *name, const char *wanted)
{
    return xmlStrcasecmp(name, reinterpret_cast<const xmlChar *>(wanted)) == 0;
}

QString text(const std::string &utf8)
{
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

// The parser's events in document order: a folder's `<DL>` is the first one
// that opens after its `<H3>`, whatever element the parser put it in.
class BookmarkCollector
{
public:
    explicit BookmarkCollector(std::vector<Bookmark> *bookmarks) : m_bookmarks(bookmarks) {}

    void start(const xmlChar *name, const xmlChar **attributes)
    {
        if (is(name, "dl")) {
            m_lists.push_back(std::move(m_pendingFolder));
            m_pendingFolder.reset();
        } else if (is(name, "h3")) {
            startText(Capture::Folder);
            m_pendingFolder.reset();
        } else if (is(name, "a")) {
            // A link before any `<DL>`: the folder above had no list.
            m_pendingFolder.reset();
            m_href.clear();
            for (const xmlChar **a = attributes; a && a[0]; a += 2) {
                if (is(a[0], "href") && a[1])
                    m_href = reinterpret_cast<const char *>(a[1]);
            }
            startText(Capture::Link);
        }
    }

    void end(const xmlChar *name)
    {
        if (is(name, "dl")) {
            if (!m_lists.empty())
                m_lists.pop_back();
        } else if (is(name, "h3") && m_capture == Capture::Folder) {
            m_pendingFolder = text(m_text).simplified();
            m_capture = Capture::None;
        } else if (is(name, "a") && m_capture == Capture::Link) {
            m_bookmarks->push_back({folders(), text(m_text), text(m_href)});
            m_capture = Capture::None;
        }
    }

    void characters(const xmlChar *chars, int length)
    {
        if (m_capture != Capture::None)
            m_text.append(reinterpret_cast<const char *>(chars), size_t(length));
    }

private:
    enum class Capture { None, Folder, Link };

    void startText(Capture capture)
    {
        m_capture = capture;
        m_text.clear();
    }

    QStringList folders() const
    {
        QStringList names;
        for (const std::optional<QString> &list : m_lists) {
            if (list)
                names.append(*list);
        }
        return names;
    }

    std::vector<Bookmark> *m_bookmarks;
    // One per open `<DL>`: the folder it is the list of, if any (the root
    // list is no folder's).
    std::vector<std::optional<QString>> m_lists;
    std::optional<QString> m_pendingFolder;
    Capture m_capture = Capture::None;
    std::string m_text;
    std::string m_href;
};

BookmarkCollector *collector(void *context)
{
    return static_cast<BookmarkCollector *>(context);
}

// No tree is built: the handler sees elements and text, nothing else, and
// every error and warning is dropped, as browsers' own exports are rarely
// valid HTML.
htmlSAXHandler collectingHandler()
{
    htmlSAXHandler handler{};
    handler.startElement = [](void *context, const xmlChar *name, const xmlChar **attributes) {
        collector(context)->start(name, attributes);
    };
    handler.endElement = [](void *context, const xmlChar *name) { collector(context)->end(name); };
    handler.characters = [](void *context, const xmlChar *chars, int length) {
        collector(context)->characters(chars, length);
    };
    handler.ignorableWhitespace = handler.characters;
    return handler;
}

struct ParserDeleter
{
    void operator()(htmlParserCtxtPtr context) const { htmlFreeParserCtxt(context); }
};

} // namespace

std::vector<Bookmark> ParseBookmarkHtml(std::string_view html)
{
    std::vector<Bookmark> bookmarks;
    BookmarkCollector collecting(&bookmarks);
    htmlSAXHandler handler = collectingHandler();
    // Bytes that are UTF-8 throughout are taken as UTF-8 whatever a META
    // says (a file converted without its META changed); the others follow
    // their META, without one the parser's default, Latin-1.
    const bool utf8 = DetectLinkEncoding(html) == LinkEncoding::Utf8;
    const std::unique_ptr<htmlParserCtxt, ParserDeleter> parser(htmlCreatePushParserCtxt(
        &handler, &collecting, nullptr, 0, nullptr, utf8 ? XML_CHAR_ENCODING_UTF8 : XML_CHAR_ENCODING_NONE));
    if (!parser)
        return bookmarks;
    htmlCtxtUseOptions(parser.get(), HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING
                                         | HTML_PARSE_NONET | (utf8 ? HTML_PARSE_IGNORE_ENC : 0));
    size_t offset = 0;
    do {
        const size_t length = std::min(ChunkSize, html.size() - offset);
        const bool last = offset + length == html.size();
        htmlParseChunk(parser.get(), html.data() + offset, int(length), last ? 1 : 0);
        offset += length;
    } while (offset < html.size());
    return bookmarks;
}

bool ReadBookmarkFile(const QString &fileName, std::vector<Bookmark> *bookmarks, QString *error)
{
    QByteArray bytes;
    FileStamp stamp;
    QString reason;
    switch (ReadRegularFile(fileName, &bytes, &stamp, &reason)) {
    case ReadOutcome::Missing:
        reason = QStringLiteral("there is no such file");
        break;
    case ReadOutcome::Failed:
        break;
    case ReadOutcome::Read:
        *bookmarks = ParseBookmarkHtml({bytes.constData(), size_t(bytes.size())});
        return true;
    }
    *error = QStringLiteral("Could not read the bookmark file \"%1\": %2.")
                 .arg(QDir::toNativeSeparators(fileName), reason);
    return false;
}
