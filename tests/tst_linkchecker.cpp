// The link checker against a server on this machine: what each answer makes
// of a link, what it asks and in which order, how many it asks at once, and
// what it never does for a server (open a local file, read a body, wait
// past a link's deadline, send a cookie).
#include "linkchecker.h"
#include "localhttpserver.h"

#include <QElapsedTimer>
#include <QNetworkProxy>
#include <QSignalSpy>
#include <QTest>

#include <map>

namespace {

using Route = LocalHttpServer::Route;
using Routes = QList<QPair<QByteArray, Route>>;

std::map<int, LinkCheck> checkAll(const std::vector<LinkCheck> &links, const LinkChecker::Limits &limits)
{
    std::map<int, LinkCheck> results;
    LinkChecker checker(limits);
    QObject::connect(&checker, &LinkChecker::checked, &checker,
                     [&](const LinkCheck &check) { results.emplace(check.row, check); });
    QSignalSpy finished(&checker, &LinkChecker::finished);
    checker.check(links);
    if (!finished.wait(30000))
        qWarning("the checker never finished");
    return results;
}

LinkCheck link(int row, const QString &url)
{
    LinkCheck check;
    check.row = row;
    check.url = QUrl(url);
    return check;
}

} // namespace

class TestLinkChecker : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void judgesEachAnswer_data();
    void judgesEachAnswer();
    void neverReadsABody();
    void oneDeadlineCoversAllOfALink_data();
    void oneDeadlineCoversAllOfALink();
    void givesUpOnAHostThatKeepsTimingOut_data();
    void givesUpOnAHostThatKeepsTimingOut();
    void sendsNoCookies();
    void credentialsNeverTravelOnARedirect_data();
    void credentialsNeverTravelOnARedirect();
    void aPublicPageCannotRedirectToALocalOne_data();
    void aPublicPageCannotRedirectToALocalOne();
    void skipsWhatIsNotTheWeb();
    void asksAtMostTwoOfAHostAndJobsAtOnce();
};

void TestLinkChecker::judgesEachAnswer_data()
{
    QTest::addColumn<Routes>("routes");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("movedTo"); // a path on the server, or empty
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QByteArrayList>("requests");

    const auto ok = int(LinkCheck::State::Ok);
    const auto moved = int(LinkCheck::State::Moved);
    const auto gone = int(LinkCheck::State::Gone);
    const auto error = int(LinkCheck::State::Error);
    const Route page{200, {}, 0, false, 0};
    const auto redirect = [](int status, const char *to) { return Route{status, to, 0, false, 0}; };

    QTest::newRow("200") << Routes{{"/start", page}} << ok << 200 << QString() << QString()
                         << QByteArrayList{"HEAD /start"};
    QTest::newRow("404: gone, after GET was asked too")
        << Routes{{"/start", Route{404, {}, 0, false, 0}}} << gone << 404 << QString() << QStringLiteral("HTTP 404")
        << QByteArrayList{"HEAD /start", "GET /start"};
    QTest::newRow("410: gone") << Routes{{"/start", Route{410, {}, 0, false, 0}}} << gone << 410 << QString()
                               << QStringLiteral("HTTP 410") << QByteArrayList{"HEAD /start", "GET /start"};
    QTest::newRow("301 to a page: moved there")
        << Routes{{"/start", redirect(301, "/new")}, {"/new", page}} << moved << 200 << QStringLiteral("/new")
        << QString() << QByteArrayList{"HEAD /start", "HEAD /new"};
    QTest::newRow("301 then 308: moved to the end of the chain")
        << Routes{{"/start", redirect(301, "/second")}, {"/second", redirect(308, "/third")}, {"/third", page}}
        << moved << 200 << QStringLiteral("/third") << QString()
        << QByteArrayList{"HEAD /start", "HEAD /second", "HEAD /third"};
    QTest::newRow("308 then 302: moved only as far as the permanent part")
        << Routes{{"/start", redirect(308, "/kept")}, {"/kept", redirect(302, "/login")}, {"/login", page}}
        << moved << 200 << QStringLiteral("/kept") << QString()
        << QByteArrayList{"HEAD /start", "HEAD /kept", "HEAD /login"};
    QTest::newRow("302 to a page: a temporary redirect is fine")
        << Routes{{"/start", redirect(302, "/today")}, {"/today", page}} << ok << 200 << QString() << QString()
        << QByteArrayList{"HEAD /start", "HEAD /today"};
    QTest::newRow("301 to a page that is gone: gone")
        << Routes{{"/start", redirect(301, "/new")}, {"/new", Route{404, {}, 0, false, 0}}} << gone << 404
        << QString() << QStringLiteral("HTTP 404") << QByteArrayList{"HEAD /start", "HEAD /new", "GET /new"};
    QTest::newRow("redirect loop")
        << Routes{{"/start", redirect(301, "/other")}, {"/other", redirect(301, "/start")}} << error << 301
        << QString() << QStringLiteral("redirect loop") << QByteArrayList{"HEAD /start", "HEAD /other"};
    Routes endless;
    for (int i = 0; i < 12; ++i)
        endless.append({"/r" + QByteArray::number(i), redirect(307, ("/r" + QByteArray::number(i + 1)).constData())});
    endless.first().first = "/start";
    QByteArrayList endlessRequests{"HEAD /start"};
    for (int i = 1; i <= 10; ++i)
        endlessRequests.append("HEAD /r" + QByteArray::number(i));
    QTest::newRow("more than ten redirects") << endless << error << 307 << QString()
                                             << QStringLiteral("more than 10 redirects") << endlessRequests;
    QTest::newRow("a server that never answers: timeout, not asked twice")
        << Routes{{"/start", Route{200, {}, 0, true, 0}}} << error << 0 << QString() << QStringLiteral("timeout")
        << QByteArrayList{"HEAD /start"};
    QTest::newRow("HEAD refused, GET fine: ok")
        << Routes{{"/start", Route{200, {}, 405, false, 0}}} << ok << 200 << QString() << QString()
        << QByteArrayList{"HEAD /start", "GET /start"};
    QTest::newRow("server error on both: the status")
        << Routes{{"/start", Route{500, {}, 0, false, 0}}} << error << 500 << QString() << QStringLiteral("HTTP 500")
        << QByteArrayList{"HEAD /start", "GET /start"};

    // Only the status line counts: a body that never ends changes nothing.
    Route endless404{404, {}, 405, false, 0};
    endless404.endlessBody = true;
    QTest::newRow("404 with an endless body, HEAD refused: gone at its status line")
        << Routes{{"/start", endless404}} << gone << 404 << QString() << QStringLiteral("HTTP 404")
        << QByteArrayList{"HEAD /start", "GET /start"};
    Route endless200{200, {}, 405, false, 0};
    endless200.endlessBody = true;
    QTest::newRow("200 with an endless body, HEAD refused: ok")
        << Routes{{"/start", endless200}} << ok << 200 << QString() << QString()
        << QByteArrayList{"HEAD /start", "GET /start"};

    // Nothing but the web is followed: no local file, device or FIFO is
    // opened because a server said so.
    QTest::newRow("redirect to a file: error naming it")
        << Routes{{"/start", redirect(301, "file:///etc/passwd")}} << error << 301 << QString()
        << QStringLiteral("redirect to file:///etc/passwd, not a web address") << QByteArrayList{"HEAD /start"};
    QTest::newRow("redirect to a device, the scheme in capitals")
        << Routes{{"/start", redirect(302, "FILE:///dev/zero")}} << error << 302 << QString()
        << QStringLiteral("redirect to file:///dev/zero, not a web address") << QByteArrayList{"HEAD /start"};
    QTest::newRow("redirect to data: after a web hop")
        << Routes{{"/start", redirect(307, "/next")}, {"/next", redirect(308, "data:text/plain,hello")}} << error
        << 308 << QString() << QStringLiteral("redirect to data:text/plain,hello, not a web address")
        << QByteArrayList{"HEAD /start", "HEAD /next"};
    QTest::newRow("redirect to ftp: error")
        << Routes{{"/start", redirect(301, "ftp://ftp.example.org/pub/")}} << error << 301 << QString()
        << QStringLiteral("redirect to ftp://ftp.example.org/pub/, not a web address")
        << QByteArrayList{"HEAD /start"};
}

void TestLinkChecker::judgesEachAnswer()
{
    QFETCH(Routes, routes);
    QFETCH(int, state);
    QFETCH(int, status);
    QFETCH(QString, movedTo);
    QFETCH(QString, reason);
    QFETCH(QByteArrayList, requests);

    LocalHttpServer server;
    QVERIFY(server.listen());
    for (const auto &[path, route] : routes)
        server.route(path, route);
    // Ample for an answer on this machine however loaded it is: only a
    // server that never answers reaches it.
    LinkChecker::Limits limits;
    limits.timeoutMs = 2000;
    const std::map<int, LinkCheck> results = checkAll({link(3, server.url(QStringLiteral("/start")))}, limits);
    QCOMPARE(results.size(), size_t(1));
    const LinkCheck &result = results.at(3);
    QCOMPARE(LinkCheck::stateName(result.state), LinkCheck::stateName(LinkCheck::State(state)));
    QCOMPARE(result.httpStatus, status);
    QCOMPARE(result.movedTo, movedTo.isEmpty() ? QUrl() : QUrl(server.url(movedTo)));
    QCOMPARE(result.reason, reason);
    QCOMPARE(server.requests, requests);
}

void TestLinkChecker::neverReadsABody()
{
    LocalHttpServer server;
    QVERIFY(server.listen());
    Route endless{404, {}, 405, false, 0};
    endless.endlessBody = true;
    server.route("/gone", endless);
    LinkChecker::Limits limits;
    limits.timeoutMs = 3000;
    const std::map<int, LinkCheck> results = checkAll({link(0, server.url(QStringLiteral("/gone")))}, limits);
    QCOMPARE(results.at(0).state, LinkCheck::State::Gone);
    // What the sockets' buffers hold, not the seconds of body a reader
    // would have taken in before its deadline.
    QVERIFY2(server.streamed < 64 * 1024 * 1024, QByteArray::number(server.streamed).constData());
}

void TestLinkChecker::oneDeadlineCoversAllOfALink_data()
{
    QTest::addColumn<Routes>("routes");
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("reason");

    // Five hops, each well within the deadline on its own.
    const auto hops = [](int delayMs) {
        Routes routes;
        for (int i = 0; i < 5; ++i)
            routes.append({"/h" + QByteArray::number(i), Route{307, "/h" + QByteArray::number(i + 1), 0, false, delayMs}});
        routes.append({"/h5", Route{200, {}, 0, false, delayMs}});
        return routes;
    };
    QTest::newRow("hops each in time, too slow together: timeout")
        << hops(250) << 700 << int(LinkCheck::State::Error) << QStringLiteral("timeout");
    QTest::newRow("HEAD refused slowly, GET as slow: timeout")
        << Routes{{"/h0", Route{200, {}, 405, false, 450}}} << 700 << int(LinkCheck::State::Error)
        << QStringLiteral("timeout");
    Route endlessHeader{200, {}, 0, false, 0};
    endlessHeader.endlessHeader = true;
    QTest::newRow("a header line without an end: timeout")
        << Routes{{"/h0", endlessHeader}} << 1000 << int(LinkCheck::State::Error) << QStringLiteral("timeout");
    QTest::newRow("the same hops in time together: ok")
        << hops(20) << 5000 << int(LinkCheck::State::Ok) << QString();
}

void TestLinkChecker::oneDeadlineCoversAllOfALink()
{
    QFETCH(Routes, routes);
    QFETCH(int, timeoutMs);
    QFETCH(int, state);
    QFETCH(QString, reason);

    LocalHttpServer server;
    QVERIFY(server.listen());
    for (const auto &[path, route] : routes)
        server.route(path, route);
    LinkChecker::Limits limits;
    limits.timeoutMs = timeoutMs;
    QElapsedTimer clock;
    clock.start();
    const std::map<int, LinkCheck> results = checkAll({link(0, server.url(QStringLiteral("/h0")))}, limits);
    QCOMPARE(LinkCheck::stateName(results.at(0).state), LinkCheck::stateName(LinkCheck::State(state)));
    QCOMPARE(results.at(0).reason, reason);
    // Whatever the server sends: not a second deadline's worth more.
    QVERIFY2(clock.elapsed() < 2 * timeoutMs, qPrintable(QString::number(clock.elapsed())));
}

void TestLinkChecker::givesUpOnAHostThatKeepsTimingOut_data()
{
    // A letter a link: t a link the host never answers, o one it answers,
    // a one on another host; what becomes of each: T timeout, O ok, S skipped.
    QTest::addColumn<QByteArray>("links");
    QTest::addColumn<int>("jobs");
    QTest::addColumn<QByteArray>("outcome");

    QTest::newRow("three timeouts in a row: the rest not checked") << QByteArray("tttoo") << 1 << QByteArray("TTTSS");
    QTest::newRow("an answer starts the count again")
        << QByteArray("ttottott") << 1 << QByteArray("TTOTTOTT");
    QTest::newRow("two at a time: both running when the count is reached end")
        << QByteArray("tttttttt") << 8 << QByteArray("TTTTSSSS");
    QTest::newRow("another host is still checked") << QByteArray("tttttaa") << 8 << QByteArray("TTTTSOO");
}

void TestLinkChecker::givesUpOnAHostThatKeepsTimingOut()
{
    QFETCH(QByteArray, links);
    QFETCH(int, jobs);
    QFETCH(QByteArray, outcome);

    LocalHttpServer server;
    QVERIFY(server.listen());
    server.route("/silent", Route{200, {}, 0, true, 0});
    server.route("/ok", Route{200, {}, 0, false, 0});
    std::vector<LinkCheck> checks;
    for (int row = 0; row < links.size(); ++row) {
        const char kind = links.at(row);
        checks.push_back(link(row, kind == 'a' ? server.url(QStringLiteral("/ok"), QStringLiteral("127.0.0.2"))
                                               : server.url(kind == 't' ? QStringLiteral("/silent")
                                                                        : QStringLiteral("/ok"))));
    }
    LinkChecker::Limits limits;
    limits.jobs = jobs;
    // Ample for the answered links on a loaded machine.
    limits.timeoutMs = 1000;
    const std::map<int, LinkCheck> results = checkAll(checks, limits);
    QCOMPARE(results.size(), size_t(links.size()));
    const QString givenUp = QStringLiteral("not checked: 3 timeouts in a row from 127.0.0.1:%1").arg(server.port());
    QByteArray seen;
    for (const auto &[row, result] : results) {
        switch (result.state) {
        case LinkCheck::State::Ok:
            seen += 'O';
            break;
        case LinkCheck::State::Skipped:
            seen += 'S';
            QCOMPARE(result.reason, givenUp);
            break;
        default:
            seen += 'T';
            QCOMPARE(result.reason, QStringLiteral("timeout"));
        }
    }
    QCOMPARE(seen, outcome);
    // A link not checked was not asked for either.
    QCOMPARE(server.requests.size(), links.size() - outcome.count('S'));
}

void TestLinkChecker::sendsNoCookies()
{
    LocalHttpServer server;
    QVERIFY(server.listen());
    Route refusesHead{200, {}, 405, false, 0};
    refusesHead.headers = "Set-Cookie: session=first; Path=/\r\n";
    Route page{200, {}, 0, false, 0};
    page.headers = "Set-Cookie: other=second; Path=/\r\n";
    server.route("/a", refusesHead);
    server.route("/b", page);
    LinkChecker::Limits limits;
    limits.jobs = 1;
    const std::map<int, LinkCheck> results =
        checkAll({link(0, server.url(QStringLiteral("/a"))), link(1, server.url(QStringLiteral("/b"))),
                  link(2, server.url(QStringLiteral("/b")))},
                 limits);
    QCOMPARE(results.at(0).state, LinkCheck::State::Ok);
    // The GET retry and the later links to the host, each after a cookie.
    QCOMPARE(server.requests, (QByteArrayList{"HEAD /a", "GET /a", "HEAD /b", "HEAD /b"}));
    for (const QByteArray &head : server.heads)
        QVERIFY2(!head.toLower().contains("cookie"), head.constData());
}

void TestLinkChecker::credentialsNeverTravelOnARedirect_data()
{
    QTest::addColumn<QByteArray>("location");
    QTest::addColumn<QString>("host"); // where the redirect leads

    // A relative Location resolved against the link keeps its user:pass@.
    QTest::newRow("relative") << QByteArray("/next") << QStringLiteral("127.0.0.1");
    QTest::newRow("relative, no path") << QByteArray("next") << QStringLiteral("127.0.0.1");
    QTest::newRow("absolute, the same host") << QByteArray("http://127.0.0.1:%1/next") << QStringLiteral("127.0.0.1");
    QTest::newRow("absolute, another host") << QByteArray("http://127.0.0.2:%1/next") << QStringLiteral("127.0.0.2");
    QTest::newRow("the server names them itself")
        << QByteArray("http://user:secret@127.0.0.2:%1/next") << QStringLiteral("127.0.0.2");
}

void TestLinkChecker::credentialsNeverTravelOnARedirect()
{
    QFETCH(QByteArray, location);
    QFETCH(QString, host);

    LocalHttpServer server;
    QVERIFY(server.listen());
    server.route("/start", Route{302, location.replace("%1", QByteArray::number(server.port())), 0, false, 0});
    // Asks for a password: a client that has one answers with it.
    Route challenge{401, {}, 0, false, 0};
    challenge.headers = "WWW-Authenticate: Basic realm=\"links\"\r\n";
    server.route("/next", challenge);
    LinkChecker::Limits limits;
    limits.timeoutMs = 2000;
    const QString url = QStringLiteral("http://user:secret@127.0.0.1:%1/start").arg(server.port());
    const std::map<int, LinkCheck> results = checkAll({link(0, url)}, limits);
    QCOMPARE(results.at(0).reason, QStringLiteral("HTTP 401"));
    QCOMPARE(server.requests.first(), QByteArray("HEAD /start"));
    QVERIFY(server.requests.size() >= 2);
    for (qsizetype i = 1; i < server.heads.size(); ++i) {
        const QByteArray head = server.heads.at(i).toLower();
        QVERIFY2(head.contains("host: " + host.toLatin1()), head.constData());
        QVERIFY2(!head.contains("authorization"), head.constData());
    }
}

void TestLinkChecker::aPublicPageCannotRedirectToALocalOne_data()
{
    QTest::addColumn<QByteArray>("location");
    QTest::addColumn<QString>("reason"); // how it begins; empty: followed

    const auto refused = [](const char *host) {
        return QStringLiteral("redirect from a public address to a local one (%1), not followed").arg(QLatin1String(host));
    };
    QTest::newRow("loopback") << QByteArray("http://127.0.0.1/admin") << refused("127.0.0.1");
    QTest::newRow("loopback, elsewhere in 127/8") << QByteArray("http://127.9.8.7/") << refused("127.9.8.7");
    QTest::newRow("10/8") << QByteArray("http://10.1.2.3/") << refused("10.1.2.3");
    QTest::newRow("172.16/12") << QByteArray("http://172.31.255.1/") << refused("172.31.255.1");
    QTest::newRow("192.168/16") << QByteArray("http://192.168.1.1/router") << refused("192.168.1.1");
    QTest::newRow("link-local, a cloud's metadata") << QByteArray("http://169.254.169.254/latest/meta-data/")
                                                    << refused("169.254.169.254");
    QTest::newRow("unspecified, which reaches this machine") << QByteArray("http://0.0.0.0/") << refused("0.0.0.0");
    QTest::newRow("IPv6 loopback") << QByteArray("http://[::1]/") << refused("::1");
    QTest::newRow("IPv6 unique local") << QByteArray("http://[fd12::1]/") << refused("fd12::1");
    QTest::newRow("IPv6 link-local") << QByteArray("http://[fe80::1]/") << refused("fe80::1");
    QTest::newRow("IPv4 in IPv6") << QByteArray("http://[::ffff:127.0.0.1]/") << refused("::ffff:127.0.0.1");
    // A name is looked up: whatever it stands for decides.
    QTest::newRow("a name for this machine") << QByteArray("http://localhost/")
                                             << QStringLiteral("redirect from a public address to a local one (localhost is ");
    QTest::newRow("a relative redirect stays public") << QByteArray("/next") << QString();
    QTest::newRow("another public address") << QByteArray("http://198.51.100.20/next") << QString();
    QTest::newRow("just outside 172.16/12") << QByteArray("http://172.32.0.1/next") << QString();
}

void TestLinkChecker::aPublicPageCannotRedirectToALocalOne()
{
    QFETCH(QByteArray, location);
    QFETCH(QString, reason);

    // The test's server stands in for the internet as a proxy: the link's
    // public address is only ever asked of it.
    LocalHttpServer proxy;
    QVERIFY(proxy.listen());
    proxy.route("http://203.0.113.7/start", Route{302, location, 0, false, 0});
    const QByteArray next = location.startsWith('/') ? "http://203.0.113.7" + location : location;
    proxy.route(next, Route{200, {}, 0, false, 0});
    const QNetworkProxy saved = QNetworkProxy::applicationProxy();
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxy.port()));
    LinkChecker::Limits limits;
    limits.timeoutMs = 2000;
    const std::map<int, LinkCheck> results = checkAll({link(0, QStringLiteral("http://203.0.113.7/start"))}, limits);
    QNetworkProxy::setApplicationProxy(saved);

    const LinkCheck &result = results.at(0);
    if (reason.isEmpty()) {
        QCOMPARE(result.reason, QString());
        QCOMPARE(result.state, LinkCheck::State::Ok);
        QCOMPARE(proxy.requests, (QByteArrayList{"HEAD http://203.0.113.7/start", "HEAD " + next}));
    } else {
        QVERIFY2(result.reason.startsWith(reason), qPrintable(result.reason));
        QCOMPARE(result.state, LinkCheck::State::Error);
        QCOMPARE(proxy.requests, QByteArrayList{"HEAD http://203.0.113.7/start"});
    }
}

void TestLinkChecker::skipsWhatIsNotTheWeb()
{
    // A port nobody listens on: refused, at once.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();

    LinkCheck refusedEarlier = link(2, QString());
    refusedEarlier.reason = QStringLiteral("javascript: links are not opened");
    const std::map<int, LinkCheck> results =
        checkAll({link(0, QStringLiteral("ftp://ftp.example.org/")), link(1, QStringLiteral("file:///tmp/")),
                  refusedEarlier, link(3, QStringLiteral("http://127.0.0.1:%1/").arg(port))},
                 LinkChecker::Limits{});
    QCOMPARE(results.size(), size_t(4));
    for (int row = 0; row < 3; ++row)
        QCOMPARE(results.at(row).state, LinkCheck::State::Skipped);
    QCOMPARE(results.at(0).reason, QStringLiteral("not an http or https link"));
    QCOMPARE(results.at(2).reason, refusedEarlier.reason);
    QCOMPARE(results.at(3).state, LinkCheck::State::Error);
    QCOMPARE(results.at(3).reason, QStringLiteral("refused"));
}

void TestLinkChecker::asksAtMostTwoOfAHostAndJobsAtOnce()
{
    LocalHttpServer server;
    QVERIFY(server.listen());
    server.route("/slow", Route{200, {}, 0, false, 100});
    std::vector<LinkCheck> sameHost;
    for (int i = 0; i < 6; ++i)
        sameHost.push_back(link(i, server.url(QStringLiteral("/slow"))));
    LinkChecker::Limits limits;
    QCOMPARE(checkAll(sameHost, limits).size(), size_t(6));
    QCOMPARE(server.mostOnOneHost(), 2);
    QCOMPARE(server.mostAtOnce(), 2);

    LocalHttpServer others;
    QVERIFY(others.listen());
    others.route("/slow", Route{200, {}, 0, false, 100});
    std::vector<LinkCheck> threeHosts;
    for (int i = 0; i < 6; ++i)
        threeHosts.push_back(link(i, others.url(QStringLiteral("/slow"), QStringLiteral("127.0.0.%1").arg(1 + i % 3))));
    limits.jobs = 4;
    QCOMPARE(checkAll(threeHosts, limits).size(), size_t(6));
    QCOMPARE(others.mostOnOneHost(), 2);
    QCOMPARE(others.mostAtOnce(), 4);
}

QTEST_GUILESS_MAIN(TestLinkChecker)
#include "tst_linkchecker.moc"
