/*
 * Checks typed URLs and descriptions before they enter the links file, encodes accepted ones into
 * the file's bytes, decides whether a stored URL may be opened, and finds rows by URL. UrlRefusal
 * and DescriptionRefusal run their checks in a fixed order and return the first message; an empty
 * string means the value is accepted. TypedUrl, TypedDescription and TypedLine call them and
 * encode only on success. parseForOpening is shared by the typing check, through neverOpened, and
 * by UrlToOpen, so both give the same reasons.
 */
#include "linkvalues.h"

#include "urlcomparison.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace {

bool hasLineBreak(const QString &text)
{
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
}

// C0, DEL and C1: a terminal acts on them, and no address or title needs one.
qsizetype firstControl(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).category() == QChar::Other_Control)
            return i;
    }
    return -1;
}

QString lengthRefusal(const QString &text, const char *what)
{
    // Counts UTF-16 code units, so a character outside the Basic Multilingual Plane counts as 2.
    if (text.size() <= MaxLinkValueLength)
        return {};
    return QCoreApplication::translate("LinkValues", "%1 of %2 characters is too long: the most a link holds is %3.")
        .arg(QCoreApplication::translate("LinkValues", what))
        .arg(text.size())
        .arg(MaxLinkValueLength);
}

QString codePoint(QChar c)
{
    // Pads to four uppercase hex digits: 0x7 gives "U+0007".
    return QStringLiteral("U+%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
}

// Half of a surrogate pair is no character: written as UTF-8 it would come
// back as another one.
QString unpairedSurrogateRefusal(const QString &text, const char *what)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A proper high-low pair is skipped whole. A high surrogate at the end, or a low one with
        // no high before it, is reported by its own code point.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isSurrogate())
            return QCoreApplication::translate("LinkValues", "%1 cannot contain %2, half of a character without "
                                                             "its other half.")
                .arg(QCoreApplication::translate("LinkValues", what), codePoint(c));
    }
    return {};
}

// What the file's encoding cannot hold, named by its first character.
QString encodingRefusal(const QString &text, LinkEncoding encoding)
{
    QByteArray bytes;
    QString why;
    // The encoded bytes are thrown away; only the message is returned, empty when the encoding
    // holds the text.
    EncodeLinkText(text, encoding, &bytes, &why);
    return why;
}

// The URL a trimmed value opens as, or an empty QUrl with why it is never
// opened: the words Jump and the prompts share.
QUrl parseForOpening(const QString &text, QString *why)
{
    if (text.startsWith(QLatin1Char('-'))) {
        *why = QCoreApplication::translate("LinkValues", "a link must not start with \"-\".");
        return {};
    }
    // A value that names its scheme is taken as it is; anything else as a
    // browser's address bar would take it, which also knows "host:port".
    static const QRegularExpression hierarchical(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    const QUrl url = hierarchical.match(text).hasMatch() ? QUrl(text, QUrl::TolerantMode) : QUrl::fromUserInput(text);
    if (!url.isValid() || url.isEmpty()) {
        *why = QCoreApplication::translate("LinkValues", "it is not a web address or a file that can be opened.");
        return {};
    }
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("javascript") || scheme == QLatin1String("data")) {
        *why = QCoreApplication::translate("LinkValues",
                                           "javascript: and data: links are not opened from this list, as they run "
                                           "a script or carry a page of their own.");
        return {};
    }
    return url;
}

// Refuses only when parsing fails and the text starts with '-', "javascript:" or "data:" (any
// case). Other text that is not a URL is stored as typed.
bool neverOpened(const QString &text, QString *why)
{
    // Only what no link should be; a value that is merely no URL yet stays
    // the user's to keep, as it always was.
    return parseForOpening(text, why).isEmpty()
           && (text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1String("javascript:"), Qt::CaseInsensitive)
               || text.startsWith(QLatin1String("data:"), Qt::CaseInsensitive));
}

} // namespace

QString TrimmedLinkValue(const QString &value)
{
    return value.trimmed();
}

// Trims first, so surrounding blanks neither count toward the length nor get stored. Line breaks
// are tested before control characters because CR and LF are controls too and get their own
// message.
QString UrlRefusal(const QString &url, LinkEncoding encoding)
{
    const QString value = TrimmedLinkValue(url);
    if (value.isEmpty())
        return QCoreApplication::translate("LinkValues", "A link needs a URL: an empty one cannot be opened.");
    if (const QString tooLong = lengthRefusal(value, QT_TRANSLATE_NOOP("LinkValues", "A URL")); !tooLong.isEmpty())
        return tooLong;
    if (hasLineBreak(value))
        return QCoreApplication::translate("LinkValues",
                                           "A URL cannot contain a line break: the links file holds one link per line.");
    if (const qsizetype at = firstControl(value); at >= 0)
        return QCoreApplication::translate("LinkValues", "A URL cannot contain the control character %1: no web "
                                                         "address or file name holds one.")
            .arg(codePoint(value.at(at)));
    if (const QString half = unpairedSurrogateRefusal(value, QT_TRANSLATE_NOOP("LinkValues", "A URL")); !half.isEmpty())
        return half;
    QString why;
    if (neverOpened(value, &why))
        return QCoreApplication::translate("LinkValues", "\"%1\" cannot be added: %2").arg(value, why);
    return encodingRefusal(value, encoding);
}

QString DescriptionRefusal(const QString &description, LinkEncoding encoding)
{
    // Unlike a URL, an empty description is accepted.
    const QString value = TrimmedLinkValue(description);
    if (const QString tooLong = lengthRefusal(value, QT_TRANSLATE_NOOP("LinkValues", "A description"));
        !tooLong.isEmpty())
        return tooLong;
    if (hasLineBreak(value))
        return QCoreApplication::translate(
            "LinkValues", "A description cannot contain a line break: the links file holds one link per line.");
    if (const qsizetype at = firstControl(value); at >= 0)
        return QCoreApplication::translate("LinkValues", "A description cannot contain the control character %1: "
                                                         "the list shows text only.")
            .arg(codePoint(value.at(at)));
    if (const QString half = unpairedSurrogateRefusal(value, QT_TRANSLATE_NOOP("LinkValues", "A description"));
        !half.isEmpty())
        return half;
    if (value.contains(QLatin1Char('|')))
        return QCoreApplication::translate("LinkValues",
                                           "A description cannot contain \"|\": the links file uses it to separate "
                                           "the description from the URL.");
    return encodingRefusal(value, encoding);
}

// *refusal is always overwritten, and *bytes is written only on success. The extra trim inside
// UrlRefusal changes nothing.
bool TypedUrl(const QString &url, LinkEncoding encoding, std::string *bytes, QString *refusal)
{
    const QString value = TrimmedLinkValue(url);
    *refusal = UrlRefusal(value, encoding);
    if (!refusal->isEmpty())
        return false;
    *bytes = EncodedLinkValue(value, encoding);
    return true;
}

bool TypedDescription(const QString &description, LinkEncoding encoding, std::string *bytes, QString *refusal)
{
    const QString value = TrimmedLinkValue(description);
    *refusal = DescriptionRefusal(value, encoding);
    if (!refusal->isEmpty())
        return false;
    *bytes = EncodedLinkValue(value, encoding);
    return true;
}

bool TypedLine(const QString &url, const QString &description, LinkEncoding encoding, LinkLine *line,
               QString *refusal)
{
    // Builds into a local, so *line is untouched on failure. The URL is checked first, so when
    // both values are bad the refusal is about the URL.
    LinkLine typed;
    if (!TypedUrl(url, encoding, &typed.url, refusal) || !TypedDescription(description, encoding, &typed.description, refusal))
        return false;
    *line = std::move(typed);
    return true;
}

QString FirstEntryIsFixed()
{
    return QCoreApplication::translate("LinkValues",
                                       "The first link cannot be edited, just as it cannot be deleted: it is put "
                                       "back at the top of the list whenever the list is read.");
}

QString FirstEntryIsKept()
{
    return QCoreApplication::translate("LinkValues",
                                       "The first link cannot be deleted: it is put back at the top of the list "
                                       "whenever the list is read.");
}

// An empty string means allowed. A Move is refused from row 0 and onto row 0; Remove and Replace
// only at row 0.
QString FirstEntryRefusal(LinkEdit::Kind kind, int row, int to)
{
    switch (kind) {
    case LinkEdit::Kind::Insert:
        return {};
    case LinkEdit::Kind::Remove:
        return row == 0 ? FirstEntryIsKept() : QString();
    case LinkEdit::Kind::Replace:
        return row == 0 ? FirstEntryIsFixed() : QString();
    case LinkEdit::Kind::Move:
        if (row == 0)
            return FirstEntryIsFixed();
        return to == 0 ? QCoreApplication::translate("LinkValues",
                                                     "Nothing moves above the first link: it stays on top.")
                       : QString();
    }
    return {};
}

// Unlike UrlRefusal, any value that does not parse is refused here, with *reason set only then and
// an empty QUrl returned.
QUrl UrlToOpen(std::string_view value, QString *reason, LinkEncoding encoding)
{
    const QString text = DecodeLinkText(value, encoding).trimmed();
    if (text.isEmpty()) {
        *reason = QCoreApplication::translate("LinkValues", "This link has no URL.");
        return {};
    }
    QString why;
    const QUrl url = parseForOpening(text, &why);
    if (url.isEmpty())
        *reason = QCoreApplication::translate("LinkValues", "\"%1\" was not opened: %2").arg(text, why);
    return url;
}

// The comparison is built once for the whole scan. A row that is never in range, such as -1, skips
// no row. Returns the first match or -1.
int FindLinkUrl(const LinkEntries &entries, const QString &url, int ignoredRow)
{
    const UrlComparison wanted(url, entries.encoding);
    for (qsizetype row = 0; row < entries.count(); ++row) {
        if (row != ignoredRow && wanted.matches(entries.url(row)))
            return int(row);
    }
    return -1;
}

std::vector<int> FindLinkUrls(const LinkEntries &entries, const QString &url)
{
    const UrlComparison wanted(url, entries.encoding);
    std::vector<int> rows;
    // Collects every matching row in the order forEachEntry gives them; the vector is empty when
    // none match.
    entries.forEachEntry([&](qsizetype row, std::string_view, std::string_view candidate) {
        if (wanted.matches(candidate))
            rows.push_back(int(row));
    });
    return rows;
}
