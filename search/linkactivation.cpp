/*
 * Acts on a link chosen from a search only after listedUrl() has found it in a freshly loaded
 * list. open() hands the stored bytes and their encoding to UrlToOpen() and starts the desktop
 * opener detached; copy() sends the decoded URL to Klipper's setClipboardContents on the session
 * bus and waits for its reply.
 */
#include "linkactivation.h"

#include "desktopopener.h"
#include "linkvalues.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>

namespace {

// How long a clipboard that does not answer is waited for.
constexpr int ClipboardTimeoutMs = 3000;

} // namespace

LinkActivation::LinkActivation(LinkStore *store)
    : m_store(store)
{
}

QString LinkActivation::listedUrl(const QString &url, LinkEncoding *encoding, std::string *bytes, QString *why)
{
    LinkEntries entries;
    if (!m_store->loadForReading(&entries, why))
        return {};
    const int row = FindLinkUrl(entries, url);
    if (row < 0) {
        *why = QStringLiteral("\"%1\" is not in the list.").arg(url);
        return {};
    }
    *encoding = entries.encoding;
    *bytes = std::string(entries.url(row));
    return DecodeLinkText(entries.url(row), entries.encoding);
}

bool LinkActivation::open(const QString &url, QString *why)
{
    LinkEncoding encoding = LinkEncoding::Utf8;
    std::string bytes;
    if (listedUrl(url, &encoding, &bytes, why).isEmpty())
        return false;
    const QUrl target = UrlToOpen(bytes, why, encoding);
    if (target.isEmpty())
        return false;
    QProcess opener;
    SetUpDesktopOpener(&opener, target);
    // startDetached() leaves the opener running on its own; false means it could not be started.
    if (!opener.startDetached()) {
        *why = OpenerMissingMessage(target);
        return false;
    }
    return true;
}

bool LinkActivation::copy(const QString &url, QString *why)
{
    LinkEncoding encoding = LinkEncoding::Utf8;
    std::string bytes;
    const QString listed = listedUrl(url, &encoding, &bytes, why);
    if (listed.isEmpty())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.kde.klipper"), QStringLiteral("/klipper"),
                                                       QStringLiteral("org.kde.klipper.klipper"),
                                                       QStringLiteral("setClipboardContents"));
    call << listed;
    // Blocks for at most ClipboardTimeoutMs; an error or a timeout both give a message other than
    // a reply, reported with its text.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, ClipboardTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        *why = QStringLiteral("The URL could not be copied: the desktop's clipboard (Klipper) did not take it: %1")
                   .arg(reply.errorMessage());
        return false;
    }
    return true;
}
