/*
 * Finds the icon URL for an http or https page. libxml2's recovering HTML parser reads the page's
 * first MaxPageTitleBytes. The tree is then searched in document order for the first <link> whose
 * rel holds the token "icon" and whose href resolves to a web address with a host that is not SVG.
 * Failing that, the site's /favicon.ico is returned; any other page gives an empty URL.
 */
#include "pageicon.h"

#include "pagetitle.h"

#include <libxml/HTMLparser.h>

#include <memory>

namespace {

struct DocumentDeleter
{
    void operator()(xmlDoc *document) const { xmlFreeDoc(document); }
};

bool isWeb(const QUrl &url)
{
    return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
}

QString attribute(const xmlNode *node, const char *name)
{
    xmlChar *value = xmlGetProp(node, BAD_CAST name);
    // An absent attribute comes back null and gives an empty string.
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(value)).trimmed();
    xmlFree(value);
    return text;
}

bool namesIcon(const QString &rel)
{
    // rel is split into tokens, in any case: "Shortcut Icon" matches, but a token that merely
    // contains icon, such as "x-icon", does not.
    const QStringList tokens = rel.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return tokens.contains(QStringLiteral("icon"));
}

// What the icon is refused as anyway: a drawing, not a picture.
bool isSvg(const xmlNode *link, const QUrl &href)
{
    return attribute(link, "type").toLower().contains(QLatin1String("svg"))
           || href.path().toLower().endsWith(QLatin1String(".svg"));
}

// As deep as a <link> sits in any page (html, head, and what a recovering
// parser wraps around them): a page nested a million deep costs no deeper a
// walk.
constexpr int DeepestLink = 6;

QUrl firstIcon(const xmlNode *node, const QUrl &pageUrl, int depth = 0)
{
    for (; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE)
            continue;
        if (xmlStrcasecmp(node->name, BAD_CAST "link") == 0 && namesIcon(attribute(node, "rel"))) {
            const QString href = attribute(node, "href");
            // A relative href resolves against the page; an empty one gives no URL.
            const QUrl icon = href.isEmpty() ? QUrl() : pageUrl.resolved(QUrl(href));
            if (isWeb(icon) && !icon.host().isEmpty() && !isSvg(node, icon))
                return icon;
        }
        // A node is checked before its children, and its children before its later siblings; nodes
        // deeper than depth 6 are never looked at.
        if (depth < DeepestLink) {
            const QUrl found = firstIcon(node->children, pageUrl, depth + 1);
            if (!found.isEmpty())
                return found;
        }
    }
    return {};
}

QUrl iconInPage(const QByteArray &html, const QUrl &pageUrl)
{
    const QByteArray head = html.left(MaxPageTitleBytes);
    if (head.isEmpty())
        return {};
    const std::unique_ptr<xmlDoc, DocumentDeleter> document(
        htmlReadMemory(head.constData(), int(head.size()), nullptr, nullptr,
                       HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET));
    if (!document)
        return {};
    return firstIcon(xmlDocGetRootElement(document.get()), pageUrl);
}

} // namespace

QUrl PageIconUrl(const QByteArray &html, const QUrl &pageUrl)
{
    if (!isWeb(pageUrl) || pageUrl.host().isEmpty())
        return {};
    const QUrl named = iconInPage(html, pageUrl);
    if (!named.isEmpty())
        return named;
    // Keeps scheme, host and port only: a page at port 8443 with a user, path and query gets its
    // favicon at port 8443 on the same host, without the user.
    QUrl favicon = pageUrl.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment);
    favicon.setPath(QStringLiteral("/favicon.ico"));
    return favicon;
}
