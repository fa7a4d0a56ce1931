#include "linkchecker.h"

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

} // namespace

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
    QNetworkReply *reply = nullptr;
    QTimer timer;
};

LinkChecker::LinkChecker(const Limits &limits, QObject *parent)
    : QObject(parent)
    , m_limits(limits)
{
    m_network.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

LinkChecker::~LinkChecker()
{
    for (const std::unique_ptr<Job> &job : m_running) {
        if (job->reply) {
            job->reply->disconnect(this);
            job->reply->abort();
            delete job->reply;
        }
    }
}

void LinkChecker::check(const std::vector<LinkCheck> &links)
{
    for (const LinkCheck &link : links) {
        auto job = std::make_unique<Job>();
        job->result = link;
        job->skipped = link.url.scheme() != QLatin1String("http") && link.url.scheme() != QLatin1String("https");
        job->result.state = job->skipped ? LinkCheck::State::Skipped : LinkCheck::State::Ok;
        if (job->skipped && job->result.reason.isEmpty())
            job->result.reason = QStringLiteral("not an http or https link");
        job->current = link.url;
        job->visited.append(link.url);
        job->host = hostOf(link.url);
        job->timer.setSingleShot(true);
        Job *raw = job.get();
        connect(&job->timer, &QTimer::timeout, this, [this, raw] { timedOut(raw); });
        m_waiting.push_back(std::move(job));
    }
    QTimer::singleShot(0, this, &LinkChecker::startMore);
}

void LinkChecker::startMore()
{
    for (auto it = m_waiting.begin(); it != m_waiting.end() && int(m_running.size()) < m_limits.jobs;) {
        Job *job = it->get();
        if (job->skipped) {
            std::unique_ptr<Job> done = std::move(*it);
            it = m_waiting.erase(it);
            Q_EMIT checked(done->result);
            continue;
        }
        int &onHost = m_perHost[job->host];
        if (onHost >= m_limits.perHost) {
            ++it;
            continue;
        }
        ++onHost;
        m_running.push_back(std::move(*it));
        it = m_waiting.erase(it);
        send(job);
    }
    if (m_waiting.empty() && m_running.empty())
        Q_EMIT finished();
}

void LinkChecker::send(Job *job)
{
    QNetworkRequest request(job->current);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("tolvane-check/1"));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    QNetworkReply *reply = job->get ? m_network.get(request) : m_network.head(request);
    job->reply = reply;
    // A page or a redirect is answered as soon as its headers are in, its
    // body not read; an error status, which the reply itself goes on to
    // report, when the reply ends.
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, job, reply] {
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (status.isValid() && status.toInt() < 400)
            answered(job, reply);
    });
    connect(reply, &QNetworkReply::finished, this, [this, job, reply] { answered(job, reply); });
    job->timer.start(m_limits.timeoutMs);
}

void LinkChecker::answered(Job *job, QNetworkReply *reply)
{
    if (job->reply != reply)
        return;
    job->timer.stop();
    job->reply = nullptr;
    reply->disconnect(this);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = reply->error();
    const QString errorText = reply->errorString();
    const QUrl location = QUrl::fromEncoded(reply->rawHeader("Location"));
    if (!reply->isFinished())
        reply->abort();
    reply->deleteLater();

    LinkCheck &result = job->result;
    result.httpStatus = status;
    if (status == 0) {
        if (!isFinal(error) && retryWithGet(job))
            return;
        result.state = LinkCheck::State::Error;
        result.reason = reasonFor(error, errorText);
    } else if (isRedirect(status) && location.isValid() && !location.isEmpty()) {
        const QUrl target = job->current.resolved(location);
        if (job->visited.size() > m_limits.maxRedirects) {
            result.state = LinkCheck::State::Error;
            result.reason = QStringLiteral("more than %1 redirects").arg(m_limits.maxRedirects);
        } else if (job->visited.contains(target)) {
            result.state = LinkCheck::State::Error;
            result.reason = QStringLiteral("redirect loop");
        } else {
            if (job->visited.size() == 1)
                job->moved = isPermanent(status);
            job->onlyPermanent = job->onlyPermanent && isPermanent(status);
            if (job->onlyPermanent)
                job->permanentTarget = target;
            job->visited.append(target);
            job->current = target;
            send(job);
            return;
        }
    } else if (status >= 200 && status < 300) {
        result.state = job->moved ? LinkCheck::State::Moved : LinkCheck::State::Ok;
        if (job->moved)
            result.movedTo = job->permanentTarget;
    } else {
        if (status >= 400 && retryWithGet(job))
            return;
        result.state = status == 404 || status == 410 ? LinkCheck::State::Gone : LinkCheck::State::Error;
        result.reason = QStringLiteral("HTTP %1").arg(status);
    }
    finish(job);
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
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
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
    --m_perHost[done->host];
    Q_EMIT checked(done->result);
    startMore();
}
