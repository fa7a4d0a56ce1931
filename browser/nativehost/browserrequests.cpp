#include "browserrequests.h"

#include "linkmatch.h"
#include "linkvalues.h"
#include "nativeframes.h"
#include "siteiconcache.h"
#include "siteiconimage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUtf8StringView>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Room kept in an answer for what surrounds its links.
constexpr qsizetype ReplyEnvelope = 4096;
constexpr int DefaultFindLimit = 100;
constexpr int MaxFindLimit = 1000;

QJsonObject failure(const QString &error)
{
    return {{QStringLiteral("ok"), false}, {QStringLiteral("error"), error}};
}

// A text field of the request: absent is `fallback`, anything but a string
// is refused in *error.
bool textField(const QJsonObject &request, const QString &name, const QString &fallback, QString *value,
               QString *error)
{
    const QJsonValue field = request.value(name);
    if (field.isUndefined()) {
        if (fallback.isNull()) {
            *error = QStringLiteral("The request has no \"%1\".").arg(name);
            return false;
        }
        *value = fallback;
        return true;
    }
    if (!field.isString()) {
        *error = QStringLiteral("\"%1\" must be a string.").arg(name);
        return false;
    }
    *value = field.toString();
    return true;
}

// A value of the file as an answer shows it: one longer than any link may be
// typed (only a hand edit makes one) is cut, so that an answer always fits.
QString shown(std::string_view bytes, LinkEncoding encoding)
{
    QString text = DecodeLinkText(bytes.substr(0, std::min(bytes.size(), size_t(MaxLinkValueLength) * 4)), encoding);
    if (text.size() > MaxLinkValueLength)
        text = text.left(MaxLinkValueLength) + QChar(0x2026);
    return text;
}

QJsonObject existingLink(const LinkEntries &entries, int row)
{
    return {{QStringLiteral("index"), row},
            {QStringLiteral("description"), shown(entries.description(row), entries.encoding)},
            {QStringLiteral("url"), shown(entries.url(row), entries.encoding)}};
}

// While an icon is decoded: what the decoders say of a hostile one (libpng
// writes to stderr itself) is not the host's to pass on to the browser's log,
// which only hears of a broken stream.
class DecodersSilenced
{
public:
    DecodersSilenced()
        : m_stderr(::dup(STDERR_FILENO))
    {
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null >= 0) {
            ::dup2(null, STDERR_FILENO);
            ::close(null);
        }
    }
    ~DecodersSilenced()
    {
        if (m_stderr >= 0) {
            ::dup2(m_stderr, STDERR_FILENO);
            ::close(m_stderr);
        }
    }
    DecodersSilenced(const DecodersSilenced &) = delete;
    DecodersSilenced &operator=(const DecodersSilenced &) = delete;

private:
    int m_stderr;
};

} // namespace

BrowserRequests::BrowserRequests(LinkStore store)
    : m_store(std::move(store))
{
}

QJsonObject BrowserRequests::answer(const QByteArray &message)
{
    // Qt's parser would turn bytes that are not UTF-8 into U+FFFD, storing
    // something other than what was sent.
    if (!QUtf8StringView(message).isValidUtf8())
        return failure(QStringLiteral("The message is not UTF-8 text."));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(message, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return failure(QStringLiteral("The message is not a JSON object: %1 at byte %2.")
                           .arg(parseError.errorString())
                           .arg(parseError.offset));
    if (!document.isObject())
        return failure(QStringLiteral("The message is not a JSON object."));
    const QJsonObject request = document.object();

    QJsonObject reply;
    const QString command = request.value(QStringLiteral("command")).toString();
    if (command == QLatin1String("has"))
        reply = has(request);
    else if (command == QLatin1String("add"))
        reply = add(request);
    else if (command == QLatin1String("find"))
        reply = find(request);
    else if (command == QLatin1String("icon"))
        reply = icon(request);
    else if (!request.value(QStringLiteral("command")).isString())
        reply = failure(QStringLiteral("The request has no \"command\" string."));
    else
        reply = failure(QStringLiteral("Unknown command \"%1\"; the commands are has, add, find and icon.")
                            .arg(command.left(100)));

    const QJsonValue id = request.value(QStringLiteral("id"));
    if (id.isDouble() || (id.isString() && id.toString().size() <= 100))
        reply.insert(QStringLiteral("id"), id);
    return reply;
}

bool BrowserRequests::load(LinkEntries *entries, QString *error)
{
    return m_store.loadForReading(entries, error);
}

QJsonObject BrowserRequests::has(const QJsonObject &request)
{
    QString url;
    QString error;
    LinkEntries entries;
    if (!textField(request, QStringLiteral("url"), QString(), &url, &error) || !load(&entries, &error))
        return failure(error);
    const int row = FindLinkUrl(entries, url);
    QJsonObject reply{{QStringLiteral("ok"), true}, {QStringLiteral("present"), row >= 0}};
    if (row >= 0)
        reply.insert(QStringLiteral("existing"), existingLink(entries, row));
    return reply;
}

QJsonObject BrowserRequests::add(const QJsonObject &request)
{
    QString url;
    QString description;
    QString error;
    if (!textField(request, QStringLiteral("url"), QString(), &url, &error)
        || !textField(request, QStringLiteral("description"), url, &description, &error))
        return failure(error);
    LinkEntries entries;
    if (!load(&entries, &error))
        return failure(error);
    LinkLine line;
    if (!TypedLine(url, description, entries.encoding, &line, &error))
        return failure(error);
    if (const int existing = FindLinkUrl(entries, url); existing >= 0) {
        QJsonObject reply = failure(QStringLiteral("This page is already in the list as \"%1\" (link %2).")
                                        .arg(shown(entries.description(existing), entries.encoding))
                                        .arg(existing));
        reply.insert(QStringLiteral("existing"), existingLink(entries, existing));
        return reply;
    }
    const LinkCommit commit = m_store.commit({LinkEdit::append(int(entries.count()), line)}, entries);
    if (!commit.saved())
        return failure(commit.message);
    QJsonObject reply{{QStringLiteral("ok"), true}, {QStringLiteral("index"), commit.place.row}};
    if (!commit.warning.isEmpty())
        reply.insert(QStringLiteral("warning"), commit.warning);
    return reply;
}

QJsonObject BrowserRequests::find(const QJsonObject &request)
{
    QString text;
    QString error;
    if (!textField(request, QStringLiteral("text"), QStringLiteral(""), &text, &error))
        return failure(error);
    int limit = DefaultFindLimit;
    if (const QJsonValue asked = request.value(QStringLiteral("limit")); !asked.isUndefined()) {
        if (!asked.isDouble() || asked.toDouble() < 1 || asked.toDouble() > MaxFindLimit)
            return failure(QStringLiteral("\"limit\" must be a number from 1 to %1.").arg(MaxFindLimit));
        limit = int(asked.toDouble());
    }

    const LinkMatcher matcher(text);
    QJsonArray links;
    qsizetype size = ReplyEnvelope;
    bool full = false;
    qsizetype total = 0;
    const bool scanned = m_store.scan(
        [&](qsizetype row, std::string_view description, std::string_view url, LinkEncoding encoding) {
            if (!matcher.matches(description, url, encoding))
                return;
            ++total;
            if (full)
                return;
            // Only a hand edit makes a URL longer than a link may be typed,
            // and a cut one would open another page: it is counted, not sent.
            const QString urlText = shown(url, encoding);
            if (urlText.size() > MaxLinkValueLength)
                return;
            QJsonObject link{{QStringLiteral("index"), row},
                             {QStringLiteral("description"), shown(description, encoding)},
                             {QStringLiteral("url"), urlText}};
            // What a browser's tab opens: the address Jump would hand the
            // desktop ("example.org" is a web address), or why there is none.
            QString reason;
            const QUrl target = UrlToOpen(url, &reason, encoding);
            if (target.isEmpty())
                link.insert(QStringLiteral("unopenable"), reason);
            else
                link.insert(QStringLiteral("open"), QString::fromUtf8(target.toEncoded()));
            const qsizetype linkSize = QJsonDocument(link).toJson(QJsonDocument::Compact).size() + 1;
            if (links.size() == limit || size + linkSize > MaxReplySize) {
                full = true;
                return;
            }
            size += linkSize;
            links.append(link);
        },
        &error);
    if (!scanned)
        return failure(error);
    return {{QStringLiteral("ok"), true}, {QStringLiteral("links"), links}, {QStringLiteral("total"), total}};
}

QJsonObject BrowserRequests::icon(const QJsonObject &request)
{
    QString url;
    QString data;
    QString error;
    if (!textField(request, QStringLiteral("url"), QString(), &url, &error)
        || !textField(request, QStringLiteral("data"), QString(), &data, &error))
        return failure(error);
    // Looked at before it is decoded: base64 is a third longer than its bytes.
    if (data.size() > (MaxSiteIconBytes + 2) / 3 * 4)
        return failure(QStringLiteral("The icon is not kept: more than %1 KiB.").arg(MaxSiteIconBytes / 1024));
    const auto decoded = QByteArray::fromBase64Encoding(data.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return failure(QStringLiteral("The icon is not kept: \"data\" is not base64."));
    if ((*decoded).size() > MaxSiteIconBytes)
        return failure(QStringLiteral("The icon is not kept: more than %1 KiB.").arg(MaxSiteIconBytes / 1024));
    // Only the sites of the list's links have icons kept: the cache is no
    // place for whatever else a page might send.
    LinkEntries entries;
    if (!load(&entries, &error))
        return failure(error);
    if (FindLinkUrl(entries, url) < 0)
        return failure(QStringLiteral("The page is not in the list: its icon is not kept."));
    const DecodersSilenced quiet;
    if (!SiteIconCache().store(QUrl(url.trimmed()), *decoded, &error))
        return failure(QStringLiteral("The icon is not kept: %1.").arg(error));
    return {{QStringLiteral("ok"), true}};
}
