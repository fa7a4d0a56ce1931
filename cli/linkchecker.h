#pragma once

#include <QHash>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QUrl>

#include <deque>
#include <memory>
#include <vector>

class QNetworkReply;
class QTimer;

struct LinkCheck
{
    enum class State { Ok, Moved, Gone, Error, Skipped };

    int row = -1;
    QUrl url;
    State state = State::Skipped;
    int httpStatus = 0;   // the last answer's, when there was one
    QUrl movedTo;         // Moved: where the permanent redirects lead
    QString reason;       // Error, Skipped: why, in a few words

    static QString stateName(State state);
};

// Tries web links as a browser would reach them, several at once: HEAD
// first, then GET when a server refuses HEAD or fails on it (a GET ends as
// soon as its headers are in). Redirects are followed, up to ten; a link is
// Moved when the first of them is permanent (301, 308), to where the
// permanent ones lead; Gone on 404 and 410; Error on any other failure,
// a loop of redirects included. A link that is not http or https is Skipped.
class LinkChecker : public QObject
{
    Q_OBJECT

public:
    struct Limits
    {
        int jobs = 8;
        int perHost = 2;
        int timeoutMs = 10000; // for each request
        int maxRedirects = 10;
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

    void startMore();
    void send(Job *job);
    void answered(Job *job, QNetworkReply *reply);
    void timedOut(Job *job);
    void finish(Job *job);
    bool retryWithGet(Job *job);

    Limits m_limits;
    QNetworkAccessManager m_network;
    std::deque<std::unique_ptr<Job>> m_waiting;
    std::vector<std::unique_ptr<Job>> m_running;
    QHash<QString, int> m_perHost;
    bool m_started = false;
};
