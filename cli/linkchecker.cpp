#include "linkchecker.h"

#include "pagetitle.h"

#include <QHostInfo>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <algorithm>

namespace {

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool isPermanent(int status)
{
    return status == 301 || status == 308;
}

constexpr qint64 BodyBufferSize = 16 * 1024;

bool isWeb(const QUrl &url)
{
    return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
}

QString hostOf(const QUrl &url)
{
    return url.host().toLower() + QLatin1Char(':') + QString::number(url.port(url.scheme() == QLatin1String("https") ? 443 : 80));
}

// Failures that another method would meet too: no point asking again.
bool isFinal(QNetworkReply::NetworkError error)
{
    return error == QNetworkReply::HostNotFoundError || error == QNetworkReply::ConnectionRefusedError
           || error == QNetworkReply::SslHandshakeFailedError;
}

QString reasonFor(QNetworkReply::NetworkError error, const QString &text)
{
    switch (error) {
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("DNS: host not found");
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("refused");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("TLS: ") + text;
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("connection closed");
    default:
        return text;
    }
}

// Loopback, private, link-local and unspecified addresses: this machine and
// its network, which a page on the internet has no business sending a
// request to.
bool isLocalAddress(const QHostAddress &address)
{
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    if (mapped) {
        const auto in = [v4](quint32 network, int bits) { return (v4 >> (32 - bits)) == (network >> (32 - bits)); };
        return in(0x7F000000, 8) || in(0x0A000000, 8) || in(0xAC100000, 12) || in(0xC0A80000, 16)
               || in(0xA9FE0000, 16) || in(0x00000000, 8);
    }
    return address.isLoopback() || address.isLinkLocal() || address.isEqual(QHostAddress::AnyIPv6)
           || address.isInSubnet(QHostAddress(QStringLiteral("fc00::")), 7);
}

} // namespace

QString UnwritableTarget(const QUrl &target)
{
    if (!isWeb(target))
        return QStringLiteral("not a web address");
    if (!target.userInfo().isEmpty())
        return QStringLiteral("the new URL holds a user name or password");
    return {};
}

QString ShownTarget(const QUrl &target)
{
    return target.toString(QUrl::FullyEncoded | QUrl::RemovePassword);
}

QString LinkCheck::stateName(State state)
{
    switch (state) {
    case State::Ok:
        return QStringLiteral("ok");
    case State::Moved:
        return QStringLiteral("moved");
    case State::Gone:
        return QStringLiteral("gone");
    case State::Error:
        return QStringLiteral("error");
    case State::Skipped:
        break;
    }
    return QStringLiteral("skipped");
}

struct LinkChecker::Job
{
    LinkCheck result;
    QString host;
    QUrl current;
    bool get = false;
    QList<QUrl> visited;
    // Moved so far by permanent redirects only, to `permanentTarget`.
    bool moved = false;
    bool onlyPermanent = true;
    QUrl permanentTarget;
    bool skipped = false;
    bool timedOut = false;
    // Reading the page's start for its title; what came so far.
    bool readingTitle = false;
    bool titleRead = false;
    QByteArray pageStart;
    QNetworkReply *reply = nullptr;
    // A link with a user name and password asks its own server through a
    // manager of its own: the shared one never learns them, so it cannot
    // offer them, unasked, to wherever the link redirects.
    std::unique_ptr<QNetworkAccessManager> ownNetwork;
    // Started with the link's first request, never again: the link's
    // deadline.
    QTimer deadline;
};

LinkChecker::LinkChecker(const Limits &limits, QObject *parent)
    : QObject(parent)
    , m_limits(limits)
{
    m_network.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

LinkChecker::~LinkChecker()
{
    for (const std::unique_ptr<Job> &job : m_running)
        delete job->reply;
}

// Ends a reply's transfer, its body unread: a reply deleted stops its
// download. Not abort(), after which Qt would warn on stderr when the
// server's own error, already on its way, reaches the reply.
void LinkChecker::drop(QNetworkReply *reply)
{
    reply->disconnect(this);
    reply->deleteLater();
}

void LinkChecker::check(const std::vector<LinkCheck> &links)
{
    for (const LinkCheck &link : links) {
        auto job = std::make_unique<Job>();
        job->result = link;
        job->skipped = !isWeb(link.url);
        job->get = m_limits.readsTitle || m_limits.bodyBytes > 0;
        job->result.state = job->skipped ? LinkCheck::State::Skipped : LinkCheck::State::Ok;
        if (job->skipped && job->result.reason.isEmpty())
            job->result.reason = QStringLiteral("not an http or https link");
        job->current = link.url;
        job->visited.append(link.url);
        job->host = hostOf(link.url);
        if (!job->skipped && !link.url.userInfo().isEmpty()) {
            job->ownNetwork = std::make_unique<QNetworkAccessManager>();
            job->ownNetwork->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        }
        job->deadline.setSingleShot(true);
        Job *raw = job.get();
        connect(&job->deadline, &QTimer::timeout, this, [this, raw] { timedOut(raw); });
        m_waiting.push_back(std::move(job));
    }
    QTimer::singleShot(0, this, &LinkChecker::startMore);
}

bool LinkChecker::givenUp(const QString &host) const
{
    return m_hosts.value(host).timeoutsInARow >= m_limits.timeoutsPerHost;
}

void LinkChecker::startMore()
{
    for (auto it = m_waiting.begin(); it != m_waiting.end() && int(m_running.size()) < m_limits.jobs;) {
        Job *job = it->get();
        if (!job->skipped && givenUp(job->host)) {
            job->skipped = true;
            job->result.state = LinkCheck::State::Skipped;
            job->result.reason = QStringLiteral("not checked: %1 timeouts in a row from %2")
                                     .arg(m_limits.timeoutsPerHost)
                                     .arg(job->host);
        }
        if (job->skipped) {
            std::unique_ptr<Job> done = std::move(*it);
            it = m_waiting.erase(it);
            Q_EMIT checked(done->result);
            continue;
        }
        Host &host = m_hosts[job->host];
        if (host.running >= m_limits.perHost) {
            ++it;
            continue;
        }
        ++host.running;
        m_running.push_back(std::move(*it));
        it = m_waiting.erase(it);
        job->deadline.start(m_limits.timeoutMs);
        sendFirst(job);
    }
    if (m_waiting.empty() && m_running.empty())
        Q_EMIT finished();
}

void LinkChecker::sendFirst(Job *job)
{
    const QUrl &page = job->result.foundOn;
    if (page.isEmpty() || page.host() == job->current.host())
        send(job);
    else
        sendUnlessFromPublicToLocal(job, page.host());
}

void LinkChecker::send(Job *job)
{
    QNetworkRequest request(job->current);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("tolvane-check/1"));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // A cookie one server sets is no business of the next request.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    const bool atTheLink = job->visited.size() == 1;
    QNetworkAccessManager &network = atTheLink && job->ownNetwork ? *job->ownNetwork : m_network;
    QNetworkReply *reply = job->get ? network.get(request) : network.head(request);
    // What arrives of a body before the reply is dropped stays this small.
    reply->setReadBufferSize(BodyBufferSize);
    job->reply = reply;
    // The status line decides; a body, however long, is never waited for.
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, job, reply] {
        if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
            answered(job, reply);
    });
    connect(reply, &QNetworkReply::finished, this, [this, job, reply] { answered(job, reply); });
}

void LinkChecker::answered(Job *job, QNetworkReply *reply)
{
    if (job->reply != reply)
        return;
    if (job->readingTitle) {
        readTitle(job, reply);
        return;
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (!job->titleRead && status >= 200 && status < 300 && readsBodyOf(reply)) {
        job->readingTitle = true;
        connect(reply, &QNetworkReply::readyRead, this, [this, job, reply] { answered(job, reply); });
        readTitle(job, reply);
        return;
    }
    job->reply = nullptr;
    const QNetworkReply::NetworkError error = reply->error();
    const QString errorText = reply->errorString();
    const QUrl location = QUrl::fromEncoded(reply->rawHeader("Location"));
    drop(reply);

    LinkCheck &result = job->result;
    result.httpStatus = status;
    if (status == 0) {
        if (!isFinal(error) && retryWithGet(job))
            return;
        result.state = LinkCheck::State::Error;
        result.reason = reasonFor(error, errorText);
    } else if (isRedirect(status) && location.isValid() && !location.isEmpty()) {
        if (followRedirect(job, location))
            return;
    } else if (status >= 200 && status < 300) {
        result.state = job->moved ? LinkCheck::State::Moved : LinkCheck::State::Ok;
        if (job->moved) {
            result.movedTo = job->permanentTarget;
            result.reason = UnwritableTarget(result.movedTo);
        }
    } else {
        if (status >= 400 && retryWithGet(job))
            return;
        result.state = status == 404 || status == 410 ? LinkCheck::State::Gone : LinkCheck::State::Error;
        result.reason = QStringLiteral("HTTP %1").arg(status);
    }
    finish(job);
}

bool LinkChecker::readsBodyOf(const QNetworkReply *reply) const
{
    if (m_limits.bodyBytes > 0)
        return true;
    const QByteArray type = reply->rawHeader("Content-Type");
    return m_limits.readsTitle && (type.isEmpty() || type.toLower().contains("html"));
}

// Takes in what came of the page, until its title (or head) has ended, the
// page has, or as much as is read came; then judges the answer as any other.
void LinkChecker::readTitle(Job *job, QNetworkReply *reply)
{
    const bool wholeBody = m_limits.bodyBytes > 0;
    const qsizetype most = wholeBody ? m_limits.bodyBytes + 1 : MaxPageTitleBytes;
    job->pageStart += reply->read(most - job->pageStart.size());
    const bool ended = !wholeBody && job->pageStart.toLower().contains(m_limits.keepsHead ? "</head" : "</title");
    if (!ended && !reply->isFinished() && job->pageStart.size() < most)
        return;
    if (m_limits.readsTitle)
        job->result.title = PageTitle(job->pageStart, reply->rawHeader("Content-Type"));
    if (wholeBody || m_limits.keepsHead) {
        job->result.body = job->pageStart;
        job->result.bodyUrl = job->current;
    }
    job->readingTitle = false;
    job->titleRead = true;
    answered(job, reply);
}

// Sends the next request, or says in the job's result why not.
bool LinkChecker::followRedirect(Job *job, const QUrl &location)
{
    LinkCheck &result = job->result;
    const QUrl target = job->current.resolved(location);
    result.state = LinkCheck::State::Error;
    if (!isWeb(target)) {
        // A data: URL may be as long as a header allows.
        constexpr int Longest = 200;
        QString shown = ShownTarget(target);
        if (shown.size() > Longest)
            shown = shown.left(Longest) + QStringLiteral("...");
        result.reason = QStringLiteral("redirect to %1, not a web address").arg(shown);
        return false;
    }
    if (job->visited.size() > m_limits.maxRedirects) {
        result.reason = QStringLiteral("more than %1 redirects").arg(m_limits.maxRedirects);
        return false;
    }
    if (job->visited.contains(target)) {
        result.reason = QStringLiteral("redirect loop");
        return false;
    }
    const int status = result.httpStatus;
    if (job->visited.size() == 1)
        job->moved = isPermanent(status);
    job->onlyPermanent = job->onlyPermanent && isPermanent(status);
    if (job->onlyPermanent)
        job->permanentTarget = target;
    job->visited.append(target);
    const QString from = job->current.host();
    // A user name and password are for the server the link names: never
    // sent on to wherever it redirects, not even by a relative Location,
    // which keeps them when resolved.
    job->current = target.adjusted(QUrl::RemoveUserInfo);
    sendUnlessFromPublicToLocal(job, from);
    return true;
}

// As browsers keep pages on the internet from reaching the user's own
// network: a redirect from a public address to a local one is reported, not
// followed. Both hosts are looked up (a name may hide either); one that
// cannot be looked up is left to the request itself to fail.
void LinkChecker::sendUnlessFromPublicToLocal(Job *job, const QString &fromHost)
{
    const QString toHost = job->current.host();
    // The lookups answer to the job's deadline timer, which goes with the
    // job: a job that timed out meanwhile hears nothing.
    lookUp(job, fromHost, [this, job, toHost](const QList<QHostAddress> &from) {
        const bool fromPublic = !from.isEmpty()
                                && std::none_of(from.begin(), from.end(), [](const QHostAddress &a) { return isLocalAddress(a); });
        if (!fromPublic) {
            send(job);
            return;
        }
        lookUp(job, toHost, [this, job, toHost](const QList<QHostAddress> &to) {
            const auto local = std::find_if(to.begin(), to.end(), [](const QHostAddress &a) { return isLocalAddress(a); });
            if (local == to.end()) {
                send(job);
                return;
            }
            job->result.state = LinkCheck::State::Error;
            const QString where = toHost == local->toString() ? toHost : toHost + QStringLiteral(" is ") + local->toString();
            // The first request goes where a page said (sendFirst), the
            // others where a server redirected.
            job->result.reason = job->visited.size() == 1
                                     ? QStringLiteral("named by a page on a public address, at a local one (%1), not "
                                                      "followed")
                                           .arg(where)
                                     : QStringLiteral("redirect from a public address to a local one (%1), not followed")
                                           .arg(where);
            // Not from inside the job's own timer, which goes with it.
            QMetaObject::invokeMethod(this, [this, job] { finish(job); }, Qt::QueuedConnection);
        });
    });
}

void LinkChecker::lookUp(Job *job, const QString &host, const std::function<void(const QList<QHostAddress> &)> &then)
{
    QHostAddress literal;
    if (literal.setAddress(host)) {
        // Not from inside the caller, which may still hold the reply.
        QMetaObject::invokeMethod(&job->deadline, [then, literal] { then({literal}); }, Qt::QueuedConnection);
        return;
    }
    QHostInfo::lookupHost(host, &job->deadline, [then](const QHostInfo &info) { then(info.addresses()); });
}

bool LinkChecker::retryWithGet(Job *job)
{
    if (job->get)
        return false;
    job->get = true;
    send(job);
    return true;
}

void LinkChecker::timedOut(Job *job)
{
    if (QNetworkReply *reply = job->reply) {
        job->reply = nullptr;
        drop(reply);
    }
    job->timedOut = true;
    job->result.state = LinkCheck::State::Error;
    job->result.httpStatus = 0;
    job->result.reason = QStringLiteral("timeout");
    // Not from inside the job's own timer, which goes with it.
    QMetaObject::invokeMethod(this, [this, job] { finish(job); }, Qt::QueuedConnection);
}

void LinkChecker::finish(Job *job)
{
    const auto it = std::find_if(m_running.begin(), m_running.end(),
                                 [job](const std::unique_ptr<Job> &running) { return running.get() == job; });
    if (it == m_running.end())
        return;
    std::unique_ptr<Job> done = std::move(*it);
    m_running.erase(it);
    done->deadline.stop();
    Host &host = m_hosts[done->host];
    --host.running;
    // Any answer shows the host is there; once given up, it stays so.
    if (done->timedOut)
        ++host.timeoutsInARow;
    else if (host.timeoutsInARow < m_limits.timeoutsPerHost)
        host.timeoutsInARow = 0;
    Q_EMIT checked(done->result);
    startMore();
}
