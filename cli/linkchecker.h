#pragma once

#include <QHash>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QUrl>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class QNetworkReply;

struct LinkCheck
{
    enum class State { Ok, Moved, Gone, Error, Skipped };

    int row = -1;
    QUrl url;
    State state = State::Skipped;
    int httpStatus = 0;   // the last answer's, when there was one
    QUrl movedTo;         // Moved: where the permanent redirects lead
    // Error, Skipped: why, in a few words; Moved: why movedTo must not be
    // written into the list, when it must not.
    QString reason;
    // With Limits::readsTitle, an Ok or Moved page's title (pagetitle.h),
    // empty when it has none.
    QString title;
    // Where the link was found, when on a page (a site's icon): a link found
    // on a public address's page is not followed to a local address, as a
    // redirect is not.
    QUrl foundOn;
    // With Limits::keepsHead or Limits::bodyBytes, what was read of an Ok or
    // Moved answer's body, and the URL it came from, redirects followed.
    QByteArray body;
    QUrl bodyUrl;

    static QString stateName(State state);
};

// Why a URL a server redirected to must not go into the list (it holds a
// user name or password, or it is no web address), or empty when it may.
QString UnwritableTarget(const QUrl &target);

// A URL as check prints one a server gave: without its password.
QString ShownTarget(const QUrl &target);

// Tries web links as a browser would reach them, several at once: HEAD
// first, then GET when a server refuses HEAD or fails on it. Every answer
// ends at its headers: the status line decides, a body is never read.
// Redirects are followed, up to ten, to http and https only, without the
// link's user name and password, which go to its own server only; a redirect to
// anything else (file:, data:, ftp:) ends the link as an Error naming the
// target, so nothing on this machine is opened because a server said so; so
// does a redirect from a public address to a loopback, private or
// link-local one, which a browser would not follow either. A
// link is Moved when the first redirect is permanent (301, 308), to where
// the permanent ones lead; Gone on 404 and 410; Error on any other failure,
// a loop of redirects included. A link that is not http or https is Skipped.
// One deadline covers all of a link (every hop and the GET retry); after a
// few timeouts in a row from one host, its links not yet started are Skipped
// as not checked, so that a silent host cannot hold up the whole check.
// Cookies are neither sent nor kept.
class LinkChecker : public QObject
{
    Q_OBJECT

public:
    struct Limits
    {
        int jobs = 8;
        int perHost = 2;
        int timeoutMs = 10000; // for each link, from its first request
        int maxRedirects = 10;
        int timeoutsPerHost = 3; // in a row, before a host's other links are given up
        // GET at once, and read an HTML page's start (MaxPageTitleBytes at
        // most, within the deadline) for its title.
        bool readsTitle = false;
        // With readsTitle: read on to the end of the page's head (within the
        // same limits) and keep it in LinkCheck::body, for what else the
        // head names (its icon).
        bool keepsHead = false;
        // When above 0: GET at once and keep up to this many bytes of a
        // 2xx answer's body, whatever its type, in LinkCheck::body, and one
        // byte more when there were more.
        qsizetype bodyBytes = 0;
    };

    explicit LinkChecker(const Limits &limits, QObject *parent = nullptr);
    ~LinkChecker() override;

    // Starts checking; checked() comes once for each link, then finished().
    // A link's reason, when set, says why one that is not http or https is
    // skipped.
    void check(const std::vector<LinkCheck> &links);

Q_SIGNALS:
    void checked(const LinkCheck &result);
    void finished();

private:
    struct Job;
    struct Host
    {
        int running = 0;
        int timeoutsInARow = 0;
    };

    void startMore();
    void send(Job *job);
    void answered(Job *job, QNetworkReply *reply);
    void readTitle(Job *job, QNetworkReply *reply);
    bool readsBodyOf(const QNetworkReply *reply) const;
    void sendFirst(Job *job);
    bool followRedirect(Job *job, const QUrl &location);
    void sendUnlessFromPublicToLocal(Job *job, const QString &fromHost);
    void lookUp(Job *job, const QString &host, const std::function<void(const QList<QHostAddress> &)> &then);
    void timedOut(Job *job);
    void drop(QNetworkReply *reply);
    void finish(Job *job);
    bool retryWithGet(Job *job);
    bool givenUp(const QString &host) const;

    Limits m_limits;
    QNetworkAccessManager m_network;
    std::deque<std::unique_ptr<Job>> m_waiting;
    std::vector<std::unique_ptr<Job>> m_running;
    QHash<QString, Host> m_hosts;
};
