/*
 * Picks one link out of dragged data by trying three formats in a fixed order and stopping at the
 * first that gives a URL. The Mozilla format is read as raw UTF-16 and split at its newline into
 * URL and title. A URI list gives its first entry that is neither blank nor a # comment. Plain
 * text counts only when a pattern finds it is a single URL.
 */
#include "droppedlink.h"

#include "linkvalues.h"

#include <QMimeData>
#include <QRegularExpression>
#include <QUrl>

namespace {

const QString MozUrl = QStringLiteral("text/x-moz-url");
const QString UriList = QStringLiteral("text/uri-list");

// UTF-16 in the byte order of the machine that wrote it, "URL\nTitle".
QString fromUtf16(const QByteArray &bytes)
{
    // The halving drops an odd trailing byte: 9 bytes give 4 characters.
    QString text(reinterpret_cast<const QChar *>(bytes.constData()), bytes.size() / 2);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    const int nul = int(text.indexOf(QChar(0)));
    return nul < 0 ? text : text.left(nul);
}

// One line, no blanks, and a scheme or the usual start of a web address.
bool looksLikeUrl(const QString &text)
{
    static const QRegularExpression url(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*:|www\\.)\\S+$"));
    return url.match(text).hasMatch();
}

} // namespace

bool DroppedLinkFrom(const QMimeData *mime, DroppedLink *link)
{
    if (mime->hasFormat(MozUrl)) {
        const QStringList parts = fromUtf16(mime->data(MozUrl)).split(QLatin1Char('\n'));
        const QString url = TrimmedLinkValue(parts.value(0));
        if (!url.isEmpty()) {
            *link = {url, TrimmedLinkValue(parts.value(1))};
            return true;
        }
    }
    if (mime->hasFormat(UriList)) {
        const QString list = QString::fromUtf8(mime->data(UriList));
        for (const QString &line : list.split(QLatin1Char('\n'))) {
            const QString entry = TrimmedLinkValue(line);
            if (entry.isEmpty() || entry.startsWith(QLatin1Char('#')))
                continue;
            *link = {QUrl::fromEncoded(entry.toUtf8()).toString(), {}};
            // Only the first usable entry is tried. If it decodes to an empty URL, the function
            // returns false and plain text is never consulted.
            return !link->url.isEmpty();
        }
    }
    if (mime->hasText()) {
        const QString text = TrimmedLinkValue(mime->text());
        if (looksLikeUrl(text)) {
            *link = {text, {}};
            return true;
        }
    }
    return false;
}
