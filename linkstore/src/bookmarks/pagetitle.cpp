/*
 * Takes the title of a web page from the first bytes of its HTML and turns it into a one-line link
 * description. PageTitle keeps only the first MaxPageTitleBytes, reads a charset from the
 * Content-Type header with charsetOf, and parses with libxml2's recovering HTML parser. It finds
 * the first title element with the depth-limited walk in firstTitle, then cleans the title's text
 * with asDescription. The parsed tree is held by a unique_ptr with DocumentDeleter, so every
 * return frees it.
 */
#include "pagetitle.h"

#include "linkvalues.h"

#include <libxml/HTMLparser.h>

#include <memory>

namespace {

struct DocumentDeleter
{
    void operator()(xmlDoc *document) const { xmlFreeDoc(document); }
};

QByteArray charsetOf(const QByteArray &contentType)
{
    const QByteArray lower = contentType.toLower();
    const qsizetype at = lower.indexOf("charset=");
    if (at < 0)
        return {};
    // The position comes from the lowercased copy, which has the same length, and 8 skips
    // "charset=". For "text/html; Charset=\"UTF-8\"; x" this leaves "\"UTF-8\"; x", then
    // "\"UTF-8\"" after the ';' cut, then UTF-8 once the quotes are taken off.
    QByteArray charset = contentType.mid(at + 8).trimmed();
    if (const qsizetype end = charset.indexOf(';'); end >= 0)
        charset.truncate(end);
    charset = charset.trimmed();
    // Drops the first and the last character whenever the value opens with a quote.
    if (charset.size() > 1 && (charset.startsWith('"') || charset.startsWith('\'')))
        charset = charset.mid(1, charset.size() - 2);
    return charset;
}

// Only as deep as a title sits in any page (html, head, and what a
// recovering parser wraps around them): a page nested a million deep costs
// no deeper a walk.
constexpr int DeepestTitle = 6;

// Searches depth first, siblings in order, and compares names without case. The root is at depth
// 0, so elements down to depth 6 are checked and nothing below them.
const xmlNode *firstTitle(const xmlNode *node, int depth = 0)
{
    for (; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE)
            continue;
        if (xmlStrcasecmp(node->name, BAD_CAST "title") == 0)
            return node;
        if (depth < DeepestTitle) {
            if (const xmlNode *found = firstTitle(node->children, depth + 1))
                return found;
        }
    }
    return nullptr;
}

// '|' becomes U+00A6 because the links file uses '|' to separate description from URL. Every space
// becomes ' ', and other control characters are dropped. simplified() then trims and collapses
// runs, so "A\t|\n B" becomes "A ¦ B", before it is cut to MaxLinkValueLength.
QString asDescription(const QString &title)
{
    QString text;
    text.reserve(title.size());
    for (const QChar c : title) {
        if (c == QLatin1Char('|'))
            text += QChar(0x00A6);
        else if (c.isSpace())
            text += QLatin1Char(' ');
        else if (c.category() != QChar::Other_Control)
            text += c;
    }
    text = text.simplified();
    if (text.size() > MaxLinkValueLength)
        text.truncate(MaxLinkValueLength);
    return text;
}

} // namespace

QString PageTitle(const QByteArray &html, const QByteArray &contentType)
{
    const QByteArray head = html.left(MaxPageTitleBytes);
    const QByteArray charset = charsetOf(contentType);
    // With no charset, nullptr leaves the encoding to libxml2. NONET keeps the parser off the
    // network, and the error and warning flags keep broken pages quiet.
    const std::unique_ptr<xmlDoc, DocumentDeleter> document(
        htmlReadMemory(head.constData(), int(head.size()), nullptr, charset.isEmpty() ? nullptr : charset.constData(),
                       HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET));
    if (!document)
        return {};
    const xmlNode *title = firstTitle(xmlDocGetRootElement(document.get()));
    if (!title)
        return {};
    // The content is the joined text of the title's descendants, in libxml2's UTF-8, allocated by
    // libxml2 and so released with xmlFree after copying.
    xmlChar *content = xmlNodeGetContent(title);
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(content));
    xmlFree(content);
    return asDescription(text);
}
