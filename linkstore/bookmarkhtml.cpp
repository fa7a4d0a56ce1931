#include "bookmarkhtml.h"

#include "filedescriptor.h"
#include "linktext.h"
#include "safefileread.h"
#include "utf8check.h"

#include <QCoreApplication>
#include <QDir>

#include <libxml/HTMLparser.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

#include <unistd.h>

namespace {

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

// The callbacks reach the collector through the parser, whatever user data
// the parser hands them.
BookmarkCollector *collector(void *context)
{
    return static_cast<BookmarkCollector *>(static_cast<htmlParserCtxtPtr>(context)->_private);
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

// Where the parser reads from, a piece at a time: it keeps only what it has
// not parsed yet, so a file that icons make tens of megabytes is never held
// whole.
class HtmlSource
{
public:
    virtual ~HtmlSource() = default;
    // Bytes copied into `into`, 0 at the end, -1 on failure.
    virtual int read(char *into, int size) = 0;
};

class MemorySource : public HtmlSource
{
public:
    explicit MemorySource(std::string_view bytes) : m_bytes(bytes) {}
    int read(char *into, int size) override
    {
        const size_t count = std::min(size_t(size), m_bytes.size());
        std::memcpy(into, m_bytes.data(), count);
        m_bytes.remove_prefix(count);
        return int(count);
    }

private:
    std::string_view m_bytes;
};

class FileSource : public HtmlSource
{
public:
    explicit FileSource(int fd) : m_fd(fd) {}
    int read(char *into, int size) override
    {
        ssize_t count;
        do
            count = ::pread(m_fd, into, size_t(size), m_offset);
        while (count < 0 && errno == EINTR);
        if (count < 0) {
            m_error = errno;
            return -1;
        }
        m_offset += count;
        return int(count);
    }
    int error() const { return m_error; }

private:
    int m_fd;
    off_t m_offset = 0;
    int m_error = 0;
};

// Bytes that are UTF-8 throughout are taken as UTF-8 whatever a META says
// (a file converted without its META changed); the others follow their
// META, without one the parser's default, Latin-1.
std::vector<Bookmark> parse(HtmlSource *source, bool utf8)
{
    std::vector<Bookmark> bookmarks;
    BookmarkCollector collecting(&bookmarks);
    const std::unique_ptr<htmlParserCtxt, ParserDeleter> parser(htmlNewParserCtxt());
    if (!parser)
        return bookmarks;
    *parser->sax = collectingHandler();
    parser->_private = &collecting;
    const auto read = [](void *context, char *into, int size) { return static_cast<HtmlSource *>(context)->read(into, size); };
    htmlDocPtr document = htmlCtxtReadIO(parser.get(), read, nullptr, source, nullptr, utf8 ? "UTF-8" : nullptr,
                                         HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING
                                             | HTML_PARSE_NONET | (utf8 ? HTML_PARSE_IGNORE_ENC : 0));
    if (document)
        xmlFreeDoc(document);
    return bookmarks;
}

} // namespace

std::vector<Bookmark> ParseBookmarkHtml(std::string_view html)
{
    MemorySource source(html);
    return parse(&source, DetectLinkEncoding(html) == LinkEncoding::Utf8);
}

bool ReadBookmarkFile(const QString &fileName, std::vector<Bookmark> *bookmarks, QString *error)
{
    int fd = -1;
    struct stat status {};
    QString reason;
    switch (OpenRegularFile(fileName, &fd, &status, &reason)) {
    case ReadOutcome::Missing:
        reason = QCoreApplication::translate("BookmarkFile", "there is no such file");
        break;
    case ReadOutcome::Failed:
        break;
    case ReadOutcome::Read: {
        // Read twice rather than held: once for its encoding, once parsed.
        const FileDescriptor owned(fd);
        FileSource file(fd);
        Utf8Check check;
        std::unique_ptr<char[]> piece(new char[ChunkSize]);
        int count;
        while (check.mayBeUtf8() && (count = file.read(piece.get(), int(ChunkSize))) > 0)
            check.add({piece.get(), size_t(count)});
        FileSource again(fd);
        if (file.error() == 0)
            *bookmarks = parse(&again, check.isUtf8());
        const int failure = file.error() ? file.error() : again.error();
        if (failure == 0)
            return true;
        reason = QString::fromLocal8Bit(std::strerror(failure));
        break;
    }
    }
    *error = QCoreApplication::translate("BookmarkFile", "Could not read the bookmark file \"%1\": %2.")
                 .arg(QDir::toNativeSeparators(fileName), reason);
    return false;
}
