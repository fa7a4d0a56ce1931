#include "bookmarkexport.h"

#include "linkvalues.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QSaveFile>

namespace {

// Titles and attributes alike: what the browsers escape, and "&" always,
// so that "&copy=1" in a URL is never read back as an entity.
QByteArray escaped(const QString &text)
{
    QByteArray out;
    const QByteArray utf8 = text.toUtf8();
    out.reserve(utf8.size());
    for (const char c : utf8) {
        switch (c) {
        case '&': out.append("&amp;"); break;
        case '<': out.append("&lt;"); break;
        case '>': out.append("&gt;"); break;
        case '"': out.append("&quot;"); break;
        case '\'': out.append("&#39;"); break;
        default: out.append(c); break;
        }
    }
    return out;
}

QString hrefOf(const LinkEntries &entries, qsizetype row)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    const QString value = entries.text(entries.url(row)).trimmed();
    if (scheme.match(value).hasMatch())
        return value;
    QString refused;
    const QUrl url = UrlToOpen(entries.url(row), &refused, entries.encoding);
    return url.isEmpty() ? value : url.toString(QUrl::FullyEncoded);
}

} // namespace

QByteArray BookmarkHtml(const LinkEntries &entries)
{
    QByteArray html = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
                      "<!-- This is an automatically generated file.\n"
                      "     It will be read and overwritten.\n"
                      "     DO NOT EDIT! -->\n"
                      "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
                      "<TITLE>Bookmarks</TITLE>\n"
                      "<H1>Bookmarks</H1>\n"
                      "<DL><p>\n";
    for (qsizetype row = 0; row < entries.count(); ++row) {
        html.append("    <DT><A HREF=\"").append(escaped(hrefOf(entries, row))).append("\">");
        html.append(escaped(entries.text(entries.description(row)))).append("</A>\n");
    }
    html.append("</DL><p>\n");
    return html;
}

bool WriteBookmarkFile(const QString &fileName, const LinkEntries &entries, QString *error)
{
    QSaveFile file(fileName);
    const QByteArray html = BookmarkHtml(entries);
    if (file.open(QIODevice::WriteOnly) && file.write(html) == html.size() && file.commit())
        return true;
    *error = QCoreApplication::translate("BookmarkFile", "Could not write the bookmark file \"%1\": %2.")
                 .arg(QDir::toNativeSeparators(fileName), file.errorString());
    return false;
}
