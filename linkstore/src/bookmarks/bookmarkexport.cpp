#include "bookmarkexport.h"

#include "atomiclinewriter.h"
#include "linkvalues.h"
#include "safefileread.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Titles and attributes alike: what the browsers escape, and "&" always,
// so that "&copy=1" in a URL is never read back as an entity. A control
// character (C0, DEL, C1) is written as a character reference: the file is
// plain text, which cannot drive a terminal it is printed on.
QByteArray escaped(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    const QByteArray utf8 = text.toUtf8();
    for (qsizetype at = 0; at < utf8.size(); ++at) {
        const char c = utf8.at(at);
        const auto byte = static_cast<unsigned char>(c);
        // U+0080..U+009F: 0xC2, then 0x80..0x9F.
        const bool c1 = byte == 0xC2 && at + 1 < utf8.size()
                        && (static_cast<unsigned char>(utf8.at(at + 1)) & 0xE0) == 0x80;
        if (byte < 0x20 || byte == 0x7F || c1) {
            const unsigned code = c1 ? static_cast<unsigned char>(utf8.at(++at)) : byte;
            out.append("&#").append(QByteArray::number(code)).append(';');
            continue;
        }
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

bool WriteBookmarkFile(const QString &fileName, const LinkEntries &entries, QString *error, QString *warning)
{
    // The store's own writer: every write and the sync checked, the old file
    // left whole on any failure, and nothing but a regular file replaced.
    AtomicLineWriter writer(fileName);
    const QByteArray html = BookmarkHtml(entries);
    writer.add({html.constData(), size_t(html.size())});
    QString reason;
    QString syncFailure;
    if (!writer.commitFile(&reason, &syncFailure)) {
        *error = QCoreApplication::translate("BookmarkFile", "Could not write the bookmark file \"%1\": %2.")
                     .arg(QDir::toNativeSeparators(fileName), reason);
        return false;
    }
    if (!syncFailure.isEmpty() && warning) {
        *warning = QCoreApplication::translate("BookmarkFile",
                                               "The bookmark file \"%1\" was written, but its folder \"%2\" could "
                                               "not be synced (%3): it may not survive a system crash.")
                       .arg(QDir::toNativeSeparators(fileName),
                            QDir::toNativeSeparators(QFileInfo(WrittenFileOf(fileName)).absolutePath()), syncFailure);
    }
    return true;
}
