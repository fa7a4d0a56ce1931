// tolvane check, the real binary, against servers on this machine that
// misbehave: a redirect to a FIFO, a host that never answers, a new URL
// holding a password; which links a whole check tries; what a terminal
// shows of the progress and the records; the sites' icons --icons keeps;
// and the findings it keeps for the dialog, whatever the state folder held
// before.
#include "findingsfiles.h"
#include "iconcachelocation.h"
#include "linkfiles.h"
#include "localhttpserver.h"
#include "siteiconbytes.h"
#include "tolvanecli.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTest>

#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Route = LocalHttpServer::Route;

QByteArray withAnchor(const QByteArray &rest)
{
    return anchor() + "\r\n" + rest;
}

// What a terminal shows once the bytes are written: a carriage return goes
// back to the start of the line, "ESC [ K" clears the rest of it, anything
// else is written over what was there.
QList<QByteArray> screenOf(const QByteArray &bytes)
{
    QList<QByteArray> lines{QByteArray()};
    qsizetype column = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        QByteArray &line = lines.last();
        if (c == '\r') {
            column = 0;
        } else if (c == '\n') {
            lines.append(QByteArray());
            column = 0;
        } else if (bytes.mid(i, 3) == "\033[K") {
            line.truncate(column);
            i += 2;
        } else {
            if (column < line.size())
                line[column] = c;
            else
                line.append(c);
            ++column;
        }
    }
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// A pseudo-terminal, both ends closed with it.
class Terminal
{
public:
    Terminal()
    {
        winsize size{};
        size.ws_row = 24;
        size.ws_col = 250; // no record wraps
        if (::openpty(&master, &slave, nullptr, nullptr, &size) == 0)
            ::fcntl(master, F_SETFL, O_NONBLOCK);
    }
    ~Terminal()
    {
        for (const int fd : {master, slave}) {
            if (fd >= 0)
                ::close(fd);
        }
    }
    Terminal(const Terminal &) = delete;
    Terminal &operator=(const Terminal &) = delete;

    bool isOpen() const { return master >= 0 && slave >= 0; }
    void readAvailable()
    {
        char buffer[4096];
        ssize_t count = 0;
        while ((count = ::read(master, buffer, sizeof buffer)) > 0)
            written.append(buffer, count);
    }

    int master = -1;
    int slave = -1;
    QByteArray written;
};

} // namespace

class TestCliCheck : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void redirectToAFifoEndsAtOnceWithoutOpeningIt();
    void aSilentHostCostsAFewTimeoutsNotOneALink();
    void newUrlsWithCredentialsAreReportedNotWritten();
    void aPublicPageCannotSendTheCheckToThisMachine();
    void aPasswordGoesOnlyToTheLinksOwnServer();
    void theFirstLinkIsTriedOnlyWhenNamed_data();
    void theFirstLinkIsTriedOnlyWhenNamed();
    void aTerminalShowsEachRecordOnALineOfItsOwn_data();
    void aTerminalShowsEachRecordOnALineOfItsOwn();
    void iconsComeFromThePageOrItsFavicon();
    void aHostileIconIsNotedAndTheCheckGoesOn_data();
    void aHostileIconIsNotedAndTheCheckGoesOn();
    void aPublicPageCannotSendTheIconFetchToThisMachine();
    void keepsWhatItFoundForTheDialog();
    void aLaterCheckReplacesWhatItChecked();
    void aCleanCheckLeavesNothingBehind();
    void aHostileStateFileNeverStopsACheck_data();
    void aHostileStateFileNeverStopsACheck();

private:
    // The icon kept for the site of `link`, null when none.
    QImage keptIcon(const QString &link) const
    {
        const QString cache = m_cli.path(QStringLiteral("cache/tolvane/icons"));
        return QImage(IconFileIn(cache, IconSiteOf(QUrl(link))), "PNG");
    }

    // The findings the checks kept, read as the dialog reads them.
    LinkFindings keptFindings() const;
    // A web address on this machine where nothing listens.
    static QByteArray refusingUrl();
    QByteArray url(const char *path) const { return m_server->url(QString::fromLatin1(path)).toUtf8(); }
    // The command with its output on a terminal, while the server answers.
    int runOnTerminal(const QStringList &arguments, Terminal *terminal);

    TolvaneCli m_cli;
    std::unique_ptr<LocalHttpServer> m_server;
};

void TestCliCheck::init()
{
    QVERIFY(m_cli.setUp());
    m_server = std::make_unique<LocalHttpServer>();
    QVERIFY(m_server->listen());
}

int TestCliCheck::runOnTerminal(const QStringList &arguments, Terminal *terminal)
{
    QProcess process;
    process.setProcessEnvironment(m_cli.environment);
    const int slave = terminal->slave;
    process.setChildProcessModifier([slave] {
        ::dup2(slave, STDOUT_FILENO);
        ::dup2(slave, STDERR_FILENO);
    });
    QSocketNotifier output(terminal->master, QSocketNotifier::Read);
    connect(&output, &QSocketNotifier::activated, this, [terminal] { terminal->readAvailable(); });
    QSignalSpy ended(&process, &QProcess::finished);
    process.start(TolvaneCli::program(), arguments);
    if (!ended.wait(30000)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    terminal->readAvailable();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

void TestCliCheck::redirectToAFifoEndsAtOnceWithoutOpeningIt()
{
    const QByteArray fifo = QFile::encodeName(m_cli.path(QStringLiteral("fifo")));
    QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
    m_server->route("/to-fifo", Route{301, "file://" + fifo, 0, false, 0});
    // Keeps the command running a while after the redirect.
    m_server->route("/slow", Route{200, {}, 0, false, 500});
    QVERIFY(writeAll(m_cli.fileName, withAnchor("FIFO|" + url("/to-fifo") + "\r\nSlow|" + url("/slow") + "\r\n")));

    // A writer that does not wait finds a reader only if the FIFO was opened.
    int foundReader = 0;
    QTimer writer;
    connect(&writer, &QTimer::timeout, this, [&] {
        const int fd = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
            ++foundReader;
            ::close(fd);
        }
    });
    writer.start(10);
    const CliRun result = m_cli.runServing(
        m_cli.withFile({QStringLiteral("check"), QStringLiteral("1"), QStringLiteral("2")}), 20000);
    writer.stop();
    QCOMPARE(foundReader, 0);
    QCOMPARE(result.status, 1);
    QCOMPARE(result.out, "1\terror\t" + url("/to-fifo") + "\tredirect to file://" + fifo + ", not a web address\n"
                         "2\tok\t" + url("/slow") + "\t200\n");
    QCOMPARE(m_server->requests, (QByteArrayList{"HEAD /to-fifo", "HEAD /slow"}));
}

void TestCliCheck::aSilentHostCostsAFewTimeoutsNotOneALink()
{
    m_server->route("/silent", Route{200, {}, 0, true, 0});
    m_server->route("/ok", Route{200, {}, 0, false, 0});
    QByteArray lines;
    for (int i = 1; i <= 10; ++i)
        lines += "Silent " + QByteArray::number(i) + '|' + url("/silent") + "\r\n";
    const QByteArray elsewhere = m_server->url(QStringLiteral("/ok"), QStringLiteral("127.0.0.2")).toUtf8();
    lines += "Elsewhere|" + elsewhere + "\r\n";
    QVERIFY(writeAll(m_cli.fileName, withAnchor(lines)));

    // Ample for the answered link on a loaded machine.
    QStringList arguments{QStringLiteral("check"), QStringLiteral("--timeout"), QStringLiteral("1")};
    for (int row = 1; row <= 11; ++row)
        arguments.append(QString::number(row));
    const CliRun result = m_cli.runServing(m_cli.withFile(arguments));
    // Two at a time: the third timeout in a row gives the host up, and the
    // fourth, already asked, ends at its own deadline.
    QByteArray expected;
    for (int row = 1; row <= 4; ++row)
        expected += QByteArray::number(row) + "\terror\t" + url("/silent") + "\ttimeout\n";
    for (int row = 5; row <= 10; ++row)
        expected += QByteArray::number(row) + "\tskipped\t" + url("/silent")
                    + "\tnot checked: 3 timeouts in a row from 127.0.0.1:" + QByteArray::number(m_server->port())
                    + '\n';
    expected += "11\tok\t" + elsewhere + "\t200\n";
    QCOMPARE(result.out, expected);
    QCOMPARE(result.status, 1);
    QCOMPARE(m_server->requests.count("HEAD /silent"), 4);
}

void TestCliCheck::newUrlsWithCredentialsAreReportedNotWritten()
{
    const QByteArray port = QByteArray::number(m_server->port());
    m_server->route("/new", Route{200, {}, 0, false, 0});
    m_server->route("/password", Route{301, "http://user:secret@127.0.0.1:" + port + "/new", 0, false, 0});
    m_server->route("/user", Route{308, "//user@127.0.0.1:" + port + "/new", 0, false, 0});
    m_server->route("/plain", Route{301, "/new", 0, false, 0});
    const QByteArray lines = "Password|" + url("/password") + "\r\nUser|" + url("/user") + "\r\nPlain|" + url("/plain")
                             + "\r\n";
    QVERIFY(writeAll(m_cli.fileName, withAnchor(lines)));

    const CliRun result = m_cli.runServing(m_cli.withFile({QStringLiteral("check"), QStringLiteral("1"),
                                                           QStringLiteral("2"), QStringLiteral("3"),
                                                           QStringLiteral("--fix-redirects")}));
    const QByteArray withUser = "http://user@127.0.0.1:" + port + "/new";
    const QByteArray why = "the new URL holds a user name or password";
    QCOMPARE(result.out, "1\tmoved\t" + url("/password") + '\t' + withUser + " (" + why + ")\n"
                         "2\tmoved\t" + url("/user") + '\t' + withUser + " (" + why + ")\n"
                         "3\tmoved\t" + url("/plain") + '\t' + url("/new") + '\n');
    QCOMPARE(result.err, "tolvane: Link 1 is left as it is: " + why + " (" + withUser + ").\n"
                         "tolvane: Link 2 is left as it is: " + why + " (" + withUser + ").\n"
                         "tolvane: 1 moved links now point where they moved.\n");
    QCOMPARE(result.status, 0);
    QCOMPARE(readAll(m_cli.fileName), withAnchor("Password|" + url("/password") + "\r\nUser|" + url("/user")
                                                 + "\r\nPlain|" + url("/new") + "\r\n"));

    const CliRun json = m_cli.runServing(m_cli.withFile({QStringLiteral("check"), QStringLiteral("1"),
                                                         QStringLiteral("--json")}));
    QCOMPARE(QJsonDocument::fromJson(json.out).array().at(0).toObject(),
             (QJsonObject{{QStringLiteral("index"), 1},
                          {QStringLiteral("url"), QString::fromUtf8(url("/password"))},
                          {QStringLiteral("state"), QStringLiteral("moved")},
                          {QStringLiteral("status"), 200},
                          {QStringLiteral("moved_to"), QString::fromUtf8(withUser)},
                          {QStringLiteral("reason"), QString::fromUtf8(why)}}));
}

void TestCliCheck::aPublicPageCannotSendTheCheckToThisMachine()
{
    // The test's server is the internet's proxy, and this machine's server.
    m_cli.environment.insert(QStringLiteral("http_proxy"), m_server->url(QString()));
    m_cli.environment.insert(QStringLiteral("no_proxy"), QStringLiteral("127.0.0.1"));
    m_server->route("http://203.0.113.7/start", Route{302, url("/admin"), 0, false, 0});
    m_server->route("/admin", Route{200, {}, 0, false, 0});
    QVERIFY(writeAll(m_cli.fileName, withAnchor("Public|http://203.0.113.7/start\r\n")));

    const CliRun result = m_cli.runServing(m_cli.withFile({QStringLiteral("check")}));
    QCOMPARE(result.out, "1\terror\thttp://203.0.113.7/start\tredirect from a public address to a local one "
                         "(127.0.0.1), not followed\n");
    QCOMPARE(result.status, 1);
    QCOMPARE(m_server->requests, QByteArrayList{"HEAD http://203.0.113.7/start"});
}

void TestCliCheck::aPasswordGoesOnlyToTheLinksOwnServer()
{
    m_server->route("/start", Route{302, "/next", 0, false, 0});
    Route challenge{401, {}, 0, false, 0};
    challenge.headers = "WWW-Authenticate: Basic realm=\"links\"\r\n";
    m_server->route("/next", challenge);
    const QByteArray link = "http://user:secret@127.0.0.1:" + QByteArray::number(m_server->port()) + "/start";
    QVERIFY(writeAll(m_cli.fileName, withAnchor("Private|" + link + "\r\n")));

    const CliRun result = m_cli.runServing(m_cli.withFile({QStringLiteral("check")}));
    QCOMPARE(result.out, "1\terror\t" + link + "\tHTTP 401\n");
    QVERIFY(m_server->heads.size() >= 2);
    for (qsizetype i = 1; i < m_server->heads.size(); ++i)
        QVERIFY2(!m_server->heads.at(i).toLower().contains("authorization"), m_server->heads.at(i).constData());
}

void TestCliCheck::theFirstLinkIsTriedOnlyWhenNamed_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QList<int>>("rows"); // those reported
    QTest::addColumn<int>("status");

    QTest::newRow("a whole check: all but the first, clean")
        << QStringList{QStringLiteral("check")} << QList<int>{1, 2, 3, 4, 5} << 0;
    QTest::newRow("named: tried, and long dead")
        << QStringList{QStringLiteral("check"), QStringLiteral("0"), QStringLiteral("1")} << QList<int>{0, 1} << 1;
}

void TestCliCheck::theFirstLinkIsTriedOnlyWhenNamed()
{
    QFETCH(QStringList, arguments);
    QFETCH(QList<int>, rows);
    QFETCH(int, status);

    // The user's file, made with the default links; every web address
    // outside this machine reaches the test's server as a proxy, which knows
    // them all but the first.
    const QString proxy = m_server->url(QString());
    m_cli.environment.insert(QStringLiteral("http_proxy"), proxy);
    m_cli.environment.insert(QStringLiteral("no_proxy"), QStringLiteral("127.0.0.1"));
    const CliRun list = m_cli.run({QStringLiteral("list")});
    QCOMPARE(list.status, 0);
    const QList<QByteArray> records = list.out.trimmed().split('\n');
    QCOMPARE(records.size(), 6);
    QByteArrayList urls;
    for (const QByteArray &record : records)
        urls.append(record.split('\t').at(2));
    for (qsizetype row = 1; row < urls.size(); ++row)
        m_server->route(urls.at(row), Route{200, {}, 0, false, 0});

    const CliRun result = m_cli.runServing(arguments);
    QByteArray expected;
    for (const int row : rows)
        expected += QByteArray::number(row) + (row == 0 ? "\tgone\t" + urls.at(0) + "\tHTTP 404\n"
                                                        : "\tok\t" + urls.at(row) + "\t200\n");
    QCOMPARE(result.out, expected);
    QCOMPARE(result.status, status);
    QCOMPARE(m_server->requests.contains("HEAD " + urls.at(0)), rows.contains(0));
}

void TestCliCheck::aTerminalShowsEachRecordOnALineOfItsOwn_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArrayList>("screen"); // "$URL" stands for the server's address

    QTest::newRow("records") << QStringList() << QByteArrayList{"1\tok\t$URL/ok\t200", "2\tmoved\t$URL/old\t$URL/new"};
    QTest::newRow("records and a note")
        << QStringList{QStringLiteral("--fix-redirects")}
        << QByteArrayList{"1\tok\t$URL/ok\t200", "2\tmoved\t$URL/old\t$URL/new",
                          "tolvane: 1 moved links now point where they moved."};
    QTest::newRow("JSON") << QStringList{QStringLiteral("--json")}
                          << QByteArrayList{"[", "    {", "        \"index\": 1,", "        \"state\": \"ok\",",
                                            "        \"status\": 200,", "        \"url\": \"$URL/ok\"", "    },",
                                            "    {", "        \"index\": 2,", "        \"moved_to\": \"$URL/new\",",
                                            "        \"state\": \"moved\",", "        \"status\": 200,",
                                            "        \"url\": \"$URL/old\"", "    }", "]"};
}

void TestCliCheck::aTerminalShowsEachRecordOnALineOfItsOwn()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArrayList, screen);

    m_server->route("/ok", Route{200, {}, 0, false, 0});
    // Answered later, so that the progress is on the screen first.
    m_server->route("/old", Route{301, "/new", 0, false, 300});
    m_server->route("/new", Route{200, {}, 0, false, 0});
    QVERIFY(writeAll(m_cli.fileName, withAnchor("Fine|" + url("/ok") + "\r\nMoved|" + url("/old") + "\r\n")));
    Terminal terminal;
    QVERIFY(terminal.isOpen());
    const int status = runOnTerminal(
        m_cli.withFile(QStringList{QStringLiteral("check"), QStringLiteral("1"), QStringLiteral("2")} + options),
        &terminal);
    QCOMPARE(status, 0);
    // The progress was there to be cleared.
    QVERIFY2(terminal.written.contains("checked 1 of 2"), terminal.written.constData());
    const QByteArray base = m_server->url(QString()).toUtf8();
    for (QByteArray &line : screen)
        line.replace("$URL", base);
    QCOMPARE(screenOf(terminal.written), screen);
}


void TestCliCheck::iconsComeFromThePageOrItsFavicon()
{
    // 127.0.0.1 names its icon in its head, after the title; 127.0.0.2 names
    // none and has /favicon.ico; 127.0.0.3 answers but has no icon at all.
    Route page{200, {}, 0, false, 0};
    page.contentType = "text/html";
    page.body = "<!DOCTYPE html><html><head><title>One</title><meta charset=utf-8>\n"
                "<link rel=\"apple-touch-icon\" href=\"/touch.png\">\n"
                "<link rel=\"shortcut icon\" href=\"static/icon.png\"></head><body>Hi</body></html>";
    m_server->route("/one/page", page);
    m_server->route("/one/other", page);
    Route icon{200, {}, 0, false, 0};
    icon.contentType = "image/png";
    icon.body = iconBytes(Qt::red, "png", 64);
    m_server->route("/one/static/icon.png", icon);
    Route favicon = icon;
    favicon.contentType = "image/x-icon";
    favicon.body = iconBytes(Qt::blue, "ico");
    m_server->route("/favicon.ico", favicon);
    m_server->route("/two", Route{200, {}, 0, false, 0});

    const QString one = m_server->url(QStringLiteral("/one/page"));
    const QString oneAgain = m_server->url(QStringLiteral("/one/other"));
    const QString two = m_server->url(QStringLiteral("/two"), QStringLiteral("127.0.0.2"));
    const QString three = m_server->url(QStringLiteral("/two"), QStringLiteral("127.0.0.3"));
    QVERIFY(writeAll(m_cli.fileName, withAnchor("One|" + one.toUtf8() + "\r\nOne again|" + oneAgain.toUtf8()
                                                + "\r\nTwo|" + two.toUtf8() + "\r\n")));

    CliRun result = m_cli.runServing(m_cli.withFile({QStringLiteral("check"), QStringLiteral("--icons")}));
    QCOMPARE(result.status, 0);
    QCOMPARE(result.out, "1\tok\t" + one.toUtf8() + "\t200\n2\tok\t" + oneAgain.toUtf8() + "\t200\n3\tok\t"
                             + two.toUtf8() + "\t200\n");
    QVERIFY2(result.err.contains("Icons kept for 2 of 2 sites in "), result.err.constData());

    const QImage first = keptIcon(one);
    QCOMPARE(first.size(), QSize(32, 32));
    QCOMPARE(first.pixelColor(16, 16), QColor(Qt::red));
    const QImage second = keptIcon(two);
    QCOMPARE(second.size(), QSize(16, 16));
    QCOMPARE(second.pixelColor(8, 8), QColor(Qt::blue));
    // Once for each site: one page read, one icon fetched; the apple-touch
    // icon and the first site's /favicon.ico never asked for.
    QCOMPARE(m_server->requests.count("GET /one/page"), 1);
    QCOMPARE(m_server->requests.count("GET /one/other"), 0);
    QCOMPARE(m_server->requests.count("GET /one/static/icon.png"), 1);
    QCOMPARE(m_server->requests.count("GET /favicon.ico"), 1);
    QCOMPARE(m_server->requests.count("GET /touch.png"), 0);
    // Never in the list.
    QVERIFY(!readAll(m_cli.fileName).contains(".png"));

    // A site without an icon: no note but the count, nothing kept.
    QVERIFY(writeAll(m_cli.fileName, withAnchor("Three|" + three.toUtf8() + "\r\n")));
    m_server->route("/favicon.ico", Route{404, {}, 0, false, 0});
    result = m_cli.runServing(m_cli.withFile({QStringLiteral("check"), QStringLiteral("--icons")}));
    QCOMPARE(result.status, 0);
    QVERIFY2(result.err.contains("Icons kept for 0 of 1 sites"), result.err.constData());
    QVERIFY2(!result.err.contains("No icon"), result.err.constData());
    QVERIFY(keptIcon(three).isNull());
    QVERIFY(!keptIcon(one).isNull());
}

void TestCliCheck::aHostileIconIsNotedAndTheCheckGoesOn_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("endless");
    QTest::addColumn<QByteArray>("reason");

    QTest::newRow("decompression bomb") << 200 << pngDeclaring(100000, 100000) << false
                                        << QByteArray("declares 100000x100000 pixels");
    QTest::newRow("SVG") << 200 << SvgIcon << false << QByteArray("markup (SVG or HTML)");
    QTest::newRow("endless") << 200 << QByteArray() << true << QByteArray("more than 256 KiB");
    QTest::newRow("truncated PNG") << 200 << truncatedPng() << false << QByteArray("cannot be decoded");
    QTest::newRow("not an image") << 200 << QByteArray("no picture here") << false << QByteArray("not an image");
    QTest::newRow("server error") << 500 << QByteArray() << false << QByteArray("HTTP 500");
}

void TestCliCheck::aHostileIconIsNotedAndTheCheckGoesOn()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, endless);
    QFETCH(QByteArray, reason);

    Route icon{status, {}, 0, false, 0};
    icon.contentType = "image/png";
    icon.body = body;
    icon.endlessBody = endless;
    m_server->route("/favicon.ico", icon);
    m_server->route("/page", Route{200, {}, 0, false, 0});
    m_server->route("/gone", Route{404, {}, 0, false, 0});
    const QString page = m_server->url(QStringLiteral("/page"));
    const QString gone = m_server->url(QStringLiteral("/gone"));
    QVERIFY(writeAll(m_cli.fileName, withAnchor("Page|" + page.toUtf8() + "\r\nGone|" + gone.toUtf8() + "\r\n")));

    const CliRun result = m_cli.runServing(m_cli.withFile({QStringLiteral("check"), QStringLiteral("--icons")}));
    QCOMPARE(result.out, "1\tok\t" + page.toUtf8() + "\t200\n2\tgone\t" + gone.toUtf8() + "\tHTTP 404\n");
    QCOMPARE(result.status, 1);
    const QByteArray site = IconSiteOf(QUrl(page)).toUtf8();
    QVERIFY2(result.err.contains("No icon for " + site + ": "), result.err.constData());
    QVERIFY2(result.err.contains(reason), result.err.constData());
    QVERIFY2(result.err.contains("Icons kept for 0 of 1 sites"), result.err.constData());
    QVERIFY(!QFileInfo::exists(m_cli.path(QStringLiteral("cache/tolvane/icons")))
            || QDir(m_cli.path(QStringLiteral("cache/tolvane/icons"))).isEmpty());
}

void TestCliCheck::aPublicPageCannotSendTheIconFetchToThisMachine()
{
    // As aPublicPageCannotSendTheCheckToThisMachine: the server is the
    // internet's proxy as well as this machine's.
    m_cli.environment.insert(QStringLiteral("http_proxy"), m_server->url(QString()));
    m_cli.environment.insert(QStringLiteral("no_proxy"), QStringLiteral("127.0.0.1"));
    Route page{200, {}, 0, false, 0};
    page.contentType = "text/html";
    page.body = "<html><head><link rel=icon href=\"" + url("/private.png") + "\"></head></html>";
    m_server->route("http://203.0.113.7/start", page);
    Route icon{200, {}, 0, false, 0};
    icon.body = iconBytes(Qt::red);
    m_server->route("/private.png", icon);
    QVERIFY(writeAll(m_cli.fileName, withAnchor("Public|http://203.0.113.7/start\r\n")));

    const CliRun result = m_cli.runServing(m_cli.withFile({QStringLiteral("check"), QStringLiteral("--icons")}));
    QCOMPARE(result.out, "1\tok\thttp://203.0.113.7/start\t200\n");
    QCOMPARE(result.status, 0);
    QVERIFY2(result.err.contains("named by a page on a public address, at a local one (127.0.0.1), not followed"), result.err.constData());
    QCOMPARE(m_server->requests.count("GET /private.png"), 0);
    QVERIFY(keptIcon(QStringLiteral("http://203.0.113.7/start")).isNull());
}

LinkFindings TestCliCheck::keptFindings() const
{
    qputenv("XDG_STATE_HOME", QFile::encodeName(m_cli.environment.value(QStringLiteral("XDG_STATE_HOME"))));
    return LinkFindings::read(m_cli.fileName);
}

QByteArray TestCliCheck::refusingUrl()
{
    QTcpServer closed;
    if (!closed.listen(QHostAddress::LocalHost))
        return {};
    const quint16 port = closed.serverPort();
    closed.close();
    return "http://127.0.0.1:" + QByteArray::number(port) + "/closed";
}

void TestCliCheck::keepsWhatItFoundForTheDialog()
{
    m_server->route("/ok", Route{200, {}, 0, false, 0});
    m_server->route("/gone", Route{404, {}, 0, false, 0});
    m_server->route("/failing", Route{500, {}, 0, false, 0});
    m_server->route("/odd", Route{599, {}, 0, false, 0});
    m_server->route("/old", Route{301, "/new", 0, false, 0});
    m_server->route("/new", Route{200, {}, 0, false, 0});
    const QByteArray refused = refusingUrl();
    QVERIFY(!refused.isEmpty());
    const QByteArray lines = "Fine|" + url("/ok") + "\r\nGone|" + url("/gone") + "\r\nFailing|" + url("/failing")
                             + "\r\nOdd|" + url("/odd") + "\r\nMoved|" + url("/old") + "\r\nRefused|" + refused
                             + "\r\nNot on the web|ftp://files.example/\r\n";
    QVERIFY(writeAll(m_cli.fileName, withAnchor(lines)));

    const QDateTime before = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC);
    const CliRun result = m_cli.runServing(m_cli.withFile({QStringLiteral("check")}));
    const QDateTime after = QDateTime::currentDateTimeUtc();
    QCOMPARE(result.status, 1);
    QCOMPARE(result.err, QByteArray());
    QCOMPARE(readAll(m_cli.fileName), withAnchor(lines));

    const LinkFindings kept = keptFindings();
    QCOMPARE(kept.count(), 5);
    const QDateTime checked = kept.all().front().checked;
    QVERIFY2(checked >= before && checked <= after, qPrintable(checked.toString(Qt::ISODate)));
    const QString at = checked.toString(Qt::ISODate);
    QCOMPARE(describedFindings(kept.all()),
             (QStringList{QStringLiteral("dead Gone|%1 HTTP 404 Not Found %2").arg(QString::fromUtf8(url("/gone")), at),
                          QStringLiteral("dead Failing|%1 HTTP 500 Internal Server Error %2")
                              .arg(QString::fromUtf8(url("/failing")), at),
                          QStringLiteral("dead Odd|%1 HTTP 599 %2").arg(QString::fromUtf8(url("/odd")), at),
                          QStringLiteral("moved Moved|%1 %2 %3").arg(QString::fromUtf8(url("/old")),
                                                                     QString::fromUtf8(url("/new")), at),
                          QStringLiteral("dead Refused|%1 connection refused %2").arg(QString::fromUtf8(refused), at)}));
}

void TestCliCheck::aLaterCheckReplacesWhatItChecked()
{
    m_server->route("/gone", Route{404, {}, 0, false, 0});
    m_server->route("/old", Route{301, "/new", 0, false, 0});
    m_server->route("/new", Route{200, {}, 0, false, 0});
    m_server->route("/flaky", Route{503, {}, 0, false, 0});
    QVERIFY(writeAll(m_cli.fileName, withAnchor("Gone|" + url("/gone") + "\r\nMoved|" + url("/old") + "\r\nFlaky|"
                                                + url("/flaky") + "\r\n")));
    QCOMPARE(m_cli.runServing(m_cli.withFile({QStringLiteral("check")})).status, 1);
    QCOMPARE(keptFindings().count(), 3);

    // Fixed on the server: checked again alone, it loses its finding; the
    // others, not checked, keep theirs.
    m_server->route("/gone", Route{200, {}, 0, false, 0});
    QCOMPARE(m_cli.runServing(m_cli.withFile({QStringLiteral("check"), QStringLiteral("1")})).status, 0);
    LinkFindings kept = keptFindings();
    QCOMPARE(kept.count(), 2);
    QVERIFY(!kept.find("Gone", url("/gone").toStdString()));
    QVERIFY(kept.find("Moved", url("/old").toStdString()));
    QVERIFY(kept.find("Flaky", url("/flaky").toStdString()));

    // Fixed in the list: the moved link now points where it moved.
    QCOMPARE(m_cli.runServing(m_cli.withFile({QStringLiteral("check"), QStringLiteral("2"),
                                              QStringLiteral("--fix-redirects")}))
                 .status,
             0);
    kept = keptFindings();
    QCOMPARE(kept.count(), 1);
    QVERIFY(!kept.find("Moved", url("/old").toStdString()));
    QVERIFY(!kept.find("Moved", url("/new").toStdString()));

    // Edited since its check: the next check, of another link, lets it go.
    QCOMPARE(m_cli.run(m_cli.withFile({QStringLiteral("edit"), QStringLiteral("3"), QStringLiteral("--description"),
                                       QStringLiteral("Flaky, renamed")}))
                 .status,
             0);
    QVERIFY(!keptFindings().find("Flaky, renamed", url("/flaky").toStdString()));
    QCOMPARE(keptFindings().count(), 1);
    QCOMPARE(m_cli.runServing(m_cli.withFile({QStringLiteral("check"), QStringLiteral("1")})).status, 0);
    QCOMPARE(keptFindings().count(), 0);
    QVERIFY(QFileInfo::exists(LinkFindingsFileName(m_cli.fileName)));
}

void TestCliCheck::aCleanCheckLeavesNothingBehind()
{
    m_server->route("/ok", Route{200, {}, 0, false, 0});
    QVERIFY(writeAll(m_cli.fileName, withAnchor("Fine|" + url("/ok") + "\r\nFiles|ftp://files.example/\r\n")));
    QCOMPARE(m_cli.runServing(m_cli.withFile({QStringLiteral("check")})).status, 0);
    QVERIFY(!QFileInfo::exists(m_cli.environment.value(QStringLiteral("XDG_STATE_HOME"))));
}

void TestCliCheck::aHostileStateFileNeverStopsACheck_data()
{
    QTest::addColumn<FindingsSetup>("setup");
    QTest::addColumn<int>("kept");
    QTest::addColumn<bool>("replaceable");
    for (const HostileFindings &row : hostileFindingsFiles({dead("One", "http://one.example/"),
                                                            dead("Two", "http://two.example/"),
                                                            moved("Three", "http://three.example/", "http://3.example/")}))
        QTest::newRow(row.name) << row.setup << row.kept << row.replaceable;
}

void TestCliCheck::aHostileStateFileNeverStopsACheck()
{
    QFETCH(FindingsSetup, setup);
    QFETCH(int, kept);
    QFETCH(bool, replaceable);

    // The links the state file names are in the list, and only the last is
    // checked: what the file still holds of the others stays.
    m_server->route("/gone", Route{404, {}, 0, false, 0});
    const QByteArray lines = "One|http://one.example/\r\nTwo|http://two.example/\r\nThree|http://three.example/\r\n"
                             "Checked|" + url("/gone") + "\r\n";
    QVERIFY(writeAll(m_cli.fileName, withAnchor(lines)));
    qputenv("XDG_STATE_HOME", QFile::encodeName(m_cli.environment.value(QStringLiteral("XDG_STATE_HOME"))));
    QVERIFY(setup(m_cli.fileName));
    const QString stateFile = LinkFindingsFileName(m_cli.fileName);
    const QFileInfo before(stateFile);

    const CliRun result = m_cli.runServing(m_cli.withFile({QStringLiteral("check"), QStringLiteral("4")}));
    QCOMPARE(result.status, 1);
    QCOMPARE(result.out, "4\tgone\t" + url("/gone") + "\tHTTP 404\n");
    QCOMPARE(readAll(m_cli.fileName), withAnchor(lines));
    if (!replaceable) {
        // Said, and left as it was.
        QVERIFY2(result.err.startsWith("tolvane: Could not keep the findings of the check in \""
                                       + QFile::encodeName(stateFile) + "\": "),
                 result.err.constData());
        QCOMPARE(QFileInfo(stateFile).isDir(), before.isDir());
        QCOMPARE(QFileInfo(stateFile).isSymLink(), before.isSymLink());
        QCOMPARE(keptFindings().count(), 0);
        return;
    }
    QCOMPARE(result.err, QByteArray());
    const QStringList all = describedFindings(keptFindings().all());
    QCOMPARE(all.size(), 1 + kept);
    QVERIFY2(all.first().startsWith(QStringLiteral("dead Checked|%1 HTTP 404 Not Found ").arg(QString::fromUtf8(url("/gone")))),
             qPrintable(all.first()));
    QCOMPARE(all.mid(1), describedFindings({dead("One", "http://one.example/"), dead("Two", "http://two.example/"),
                                            moved("Three", "http://three.example/", "http://3.example/")})
                             .mid(0, kept));
    QVERIFY(QFileInfo(stateFile).size() < 4096);
}

QTEST_GUILESS_MAIN(TestCliCheck)
#include "tst_clicheck.moc"
