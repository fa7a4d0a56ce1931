#include "bookmarkhtml.h"

#include "bookmarksource.h"
#include "filedescriptor.h"
#include "safefileread.h"
#include "utf8check.h"

#include <QCoreApplication>
#include <QDir>

#include <libxml/HTMLparser.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

#include <unistd.h>

namespace {

// Where a META naming the charset is looked for.
constexpr size_t HeadSize = 64 * 1024;

bool is(const xmlChar *name, const char *wanted)
{
    return xmlStrcasecmp(name, reinterpret_cast<const xmlChar *>(wanted)) == 0;
}

QString text(const std::string &utf8)
{
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

// The parser's events in document order: a folder's `<DL>` is the first one
// that opens after its `<H3>`, whatever element the parser put it in. Every
// `<A>` is one bookmark, closed or not.
class BookmarkCollector
{
public:
    explicit BookmarkCollector(const BookmarkVisitor &visit) : m_visit(visit) {}

    void start(const xmlChar *name, const xmlChar **attributes)
    {
        if (is(name, "dl")) {
            if (m_pendingFolder) {
                m_folders.push_back({std::move(*m_pendingFolder), {}, false});
                m_pendingFolder.reset();
            }
            m_lists.push_back(m_folders.size());
        } else if (is(name, "h3")) {
            startText(Capture::Folder);
            m_pendingFolder.reset();
        } else if (is(name, "a")) {
            // A link before any `<DL>`: the folder above had no list.
            m_pendingFolder.reset();
            startText(Capture::Link);
            for (const xmlChar **a = attributes; a && a[0]; a += 2) {
                if (is(a[0], "href") && a[1])
                    m_href = reinterpret_cast<const char *>(a[1]);
            }
        }
    }

    void end(const xmlChar *name)
    {
        if (is(name, "dl")) {
            if (!m_lists.empty())
                m_lists.pop_back();
            const size_t open = m_lists.empty() ? 0 : m_lists.back();
            if (m_folders.size() > open)
                m_folders.resize(open);
        } else if (is(name, "h3") && m_capture == Capture::Folder) {
            m_pendingFolder = text(m_text).simplified();
            m_capture = Capture::None;
        } else if (is(name, "a")) {
            endLink();
        }
    }

    void characters(const xmlChar *chars, int length)
    {
        if (m_capture != Capture::None)
            m_text.append(reinterpret_cast<const char *>(chars), size_t(length));
    }

    // A link the parser left open at the end.
    void finish() { endLink(); }

private:
    enum class Capture { None, Folder, Link };

    struct Folder
    {
        QString name;
        QString path; // made when a link first needs it
        bool pathMade = false;
    };

    void startText(Capture capture)
    {
        endLink();
        m_capture = capture;
        m_text.clear();
        m_href.clear();
    }

    void endLink()
    {
        if (m_capture != Capture::Link)
            return;
        m_capture = Capture::None;
        m_visit({folderPath(), text(m_text), text(m_href)});
    }

    // The innermost open folder's path, innermost names first until the
    // limit: a few steps however deep the folder is.
    QString folderPath()
    {
        const size_t open = m_lists.empty() ? 0 : m_lists.back();
        if (open == 0)
            return {};
        Folder &innermost = m_folders[open - 1];
        if (innermost.pathMade)
            return innermost.path;
        std::vector<const QString *> kept;
        qsizetype length = 0;
        size_t outer = open;
        for (; outer > 0; --outer) {
            const QString &name = m_folders[outer - 1].name;
            const qsizetype cost = name.size() + (kept.empty() ? 0 : 3);
            if (length + cost > MaxBookmarkFolderPath)
                break;
            kept.push_back(&name);
            length += cost;
        }
        QString path;
        QString cut;
        if (kept.empty()) {
            cut = innermost.name.left(MaxBookmarkFolderPath - 1);
            if (!cut.isEmpty() && cut.at(cut.size() - 1).isHighSurrogate())
                cut.chop(1);
            cut += QChar(0x2026);
            kept.push_back(&cut);
            --outer;
        }
        path.reserve(length + 4);
        if (outer > 0)
            path += QChar(0x2026) + QLatin1String(" / ");
        for (auto name = kept.rbegin(); name != kept.rend(); ++name) {
            if (name != kept.rbegin())
                path += QLatin1String(" / ");
            path += **name;
        }
        innermost.path = path;
        innermost.pathMade = true;
        return path;
    }

    const BookmarkVisitor &m_visit;
    // The open folders whose lists are open, outermost first.
    std::vector<Folder> m_folders;
    // One per open `<DL>`: how many folders are open in it, its own included.
    std::vector<size_t> m_lists;
    std::optional<QString> m_pendingFolder;
    Capture m_capture = Capture::None;
    std::string m_text;
    std::string m_href;
};

// The charset a META names: `<meta charset>`, or the charset in the
// content of `<meta http-equiv="Content-Type">`. The first one counts.
class CharsetFinder
{
public:
    void start(htmlParserCtxtPtr parser, const xmlChar *name, const xmlChar **attributes)
    {
        if (!is(name, "meta"))
            return;
        bool contentType = false;
        QByteArray content;
        for (const xmlChar **a = attributes; a && a[0]; a += 2) {
            if (!a[1])
                continue;
            const QByteArray value(reinterpret_cast<const char *>(a[1]));
            if (is(a[0], "charset"))
                charset = value.trimmed();
            else if (is(a[0], "http-equiv"))
                contentType = value.trimmed().toLower() == "content-type";
            else if (is(a[0], "content"))
                content = value;
        }
        if (charset.isEmpty() && contentType)
            charset = charsetIn(content);
        if (!charset.isEmpty())
            xmlStopParser(parser);
    }

    QByteArray charset;

private:
    // "text/html; charset=windows-1252"
    static QByteArray charsetIn(const QByteArray &content)
    {
        const qsizetype at = content.toLower().indexOf("charset");
        if (at < 0)
            return {};
        QByteArray rest = content.mid(at + 7).trimmed();
        if (!rest.startsWith('='))
            return {};
        rest = rest.mid(1).trimmed();
        if (rest.startsWith('"') || rest.startsWith('\''))
            rest = rest.mid(1);
        qsizetype end = 0;
        while (end < rest.size() && !QByteArray(";\"' \t\r\n").contains(rest.at(end)))
            ++end;
        return rest.left(end);
    }
};

template<typename Handler>
Handler *handlerOf(void *context)
{
    return static_cast<Handler *>(static_cast<htmlParserCtxtPtr>(context)->_private);
}

// No tree is built: the handlers see elements and text, nothing else.
htmlSAXHandler collectingHandler()
{
    htmlSAXHandler handler{};
    handler.startElement = [](void *context, const xmlChar *name, const xmlChar **attributes) {
        handlerOf<BookmarkCollector>(context)->start(name, attributes);
    };
    handler.endElement = [](void *context, const xmlChar *name) { handlerOf<BookmarkCollector>(context)->end(name); };
    handler.characters = [](void *context, const xmlChar *chars, int length) {
        handlerOf<BookmarkCollector>(context)->characters(chars, length);
    };
    handler.ignorableWhitespace = handler.characters;
    return handler;
}

htmlSAXHandler charsetHandler()
{
    htmlSAXHandler handler{};
    handler.startElement = [](void *context, const xmlChar *name, const xmlChar **attributes) {
        handlerOf<CharsetFinder>(context)->start(static_cast<htmlParserCtxtPtr>(context), name, attributes);
    };
    return handler;
}

struct ParserDeleter
{
    void operator()(htmlParserCtxtPtr context) const { htmlFreeParserCtxt(context); }
};

// Runs the parser over `text` with `handler`, which finds `user` in the
// parser's _private. Every error and warning is dropped, as browsers' own
// exports are rarely valid HTML. False, with the reason, when the parser
// stopped before the end of the text.
bool runParser(DecodedBookmarkText *text, const htmlSAXHandler &handler, void *user, QString *reason)
{
    const std::unique_ptr<htmlParserCtxt, ParserDeleter> parser(htmlNewParserCtxt());
    if (!parser) {
        *reason = QCoreApplication::translate("BookmarkFile", "the HTML parser could not be started");
        return false;
    }
    *parser->sax = handler;
    parser->_private = user;
    const auto read = [](void *context, char *into, int size) {
        return static_cast<DecodedBookmarkText *>(context)->read(into, size);
    };
    // The text is UTF-8 whatever the file was: a META must not switch it.
    htmlDocPtr document = htmlCtxtReadIO(parser.get(), read, nullptr, text, nullptr, "UTF-8",
                                         HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING
                                             | HTML_PARSE_NONET | HTML_PARSE_IGNORE_ENC);
    if (document)
        xmlFreeDoc(document);
    const xmlParserInputPtr input = parser->input;
    const bool readToItsEnd = text->isDrained() && input && input->cur && input->cur == input->end && !parser->disableSAX;
    if (readToItsEnd && !text->endsInsideATag())
        return true;
    if (readToItsEnd) {
        *reason = QCoreApplication::translate("BookmarkFile", "it ends inside a tag, as a file cut short does");
        return false;
    }
    *reason = QCoreApplication::translate("BookmarkFile", "the HTML parser stopped at line %1")
                  .arg(input ? input->line : 0);
    if (parser->lastError.message)
        *reason += QStringLiteral(" (%1)").arg(QString::fromUtf8(parser->lastError.message).trimmed());
    return false;
}

QByteArray declaredCharset(std::string_view head)
{
    MemoryBookmarkSource source(head);
    DecodedBookmarkText text(&source, BookmarkTextDecoder::Charset::Windows1252, {});
    CharsetFinder finder;
    QString unused;
    runParser(&text, charsetHandler(), &finder, &unused);
    return finder.charset;
}

// Reads `source` twice: once to learn its charset, once parsed.
bool parse(BookmarkSource *source, const BookmarkVisitor &visit, QString *reason)
{
    const std::unique_ptr<char[]> headBytes(new char[HeadSize]);
    int count = source->read(headBytes.get(), int(HeadSize));
    if (count < 0) {
        *reason = QString::fromLocal8Bit(std::strerror(source->error()));
        return false;
    }
    const std::string_view head(headBytes.get(), size_t(count));
    Utf8Check check;
    check.add(head);
    if (count == int(HeadSize)) {
        const std::unique_ptr<char[]> piece(new char[BookmarkPieceSize]);
        while (check.mayBeUtf8() && count > 0) {
            count = source->read(piece.get(), int(BookmarkPieceSize));
            if (count > 0)
                check.add({piece.get(), size_t(count)});
        }
    }
    if (count < 0) {
        *reason = QString::fromLocal8Bit(std::strerror(source->error()));
        return false;
    }

    BookmarkTextDecoder::Charset charset = BookmarkTextDecoder::Charset::Utf8Checked;
    QByteArray label;
    off_t start = 0;
    if (head.substr(0, 3) == "\xEF\xBB\xBF") {
        charset = check.isUtf8() ? BookmarkTextDecoder::Charset::Utf8Checked : BookmarkTextDecoder::Charset::Utf8;
        start = 3;
    } else if (head.substr(0, 2) == "\xFF\xFE") {
        charset = BookmarkTextDecoder::Charset::Utf16Le;
        start = 2;
    } else if (head.substr(0, 2) == "\xFE\xFF") {
        charset = BookmarkTextDecoder::Charset::Utf16Be;
        start = 2;
    } else if (!check.isUtf8()) {
        label = declaredCharset(head);
        charset = BookmarkTextDecoder::charsetOf(label);
    }

    source->seek(start);
    DecodedBookmarkText text(source, charset, label);
    BookmarkCollector collecting(visit);
    const bool parsed = runParser(&text, collectingHandler(), &collecting, reason);
    if (source->error() != 0) {
        *reason = QString::fromLocal8Bit(std::strerror(source->error()));
        return false;
    }
    if (parsed)
        collecting.finish();
    return parsed;
}

QString fileError(const QString &fileName, const QString &reason)
{
    return QCoreApplication::translate("BookmarkFile", "Could not read the bookmark file \"%1\": %2.")
        .arg(QDir::toNativeSeparators(fileName), reason);
}

} // namespace

bool ParseBookmarkHtml(std::string_view html, const BookmarkVisitor &visit, QString *reason)
{
    MemoryBookmarkSource source(html);
    return parse(&source, visit, reason);
}

bool ReadBookmarks(const QString &fileName, const BookmarkVisitor &visit, QString *error)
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
        const FileDescriptor owned(fd);
        FileBookmarkSource file(fd);
        if (parse(&file, visit, &reason))
            return true;
        break;
    }
    }
    *error = fileError(fileName, reason);
    return false;
}

bool ReadBookmarkStream(int descriptor, const QString &source, const BookmarkVisitor &visit, QString *error)
{
    // Its charset is known only at its end, and a pipe is read once: held.
    std::string bytes;
    QString reason;
    std::string piece(BookmarkPieceSize, '\0');
    for (;;) {
        const ssize_t count = ::read(descriptor, piece.data(), piece.size());
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            reason = QString::fromLocal8Bit(std::strerror(errno));
            break;
        }
        if (count == 0) {
            if (ParseBookmarkHtml(bytes, visit, &reason))
                return true;
            break;
        }
        if (qint64(bytes.size()) + count > MaxLinkFileSize) {
            reason = QCoreApplication::translate("BookmarkFile", "it is more than the %1 MiB a bookmark file may have")
                         .arg(MaxLinkFileSize / (1024 * 1024));
            break;
        }
        bytes.append(piece.data(), size_t(count));
    }
    *error = QCoreApplication::translate("BookmarkFile", "Could not read the bookmarks from %1: %2.").arg(source, reason);
    return false;
}

bool ReadBookmarkFile(const QString &fileName, std::vector<Bookmark> *bookmarks, QString *error)
{
    std::vector<Bookmark> read;
    if (!ReadBookmarks(fileName, [&read](const Bookmark &bookmark) { read.push_back(bookmark); }, error))
        return false;
    *bookmarks = std::move(read);
    return true;
}
