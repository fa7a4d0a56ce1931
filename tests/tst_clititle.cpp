// `tolvane add URL` without a description, against a server on this
// machine: the page's title becomes the description, as safely as check
// reaches a link, and the URL stays the description when there is none.
#include "linkvalues.h"
#include "localhttpserver.h"
#include "tolvanecli.h"

#include <QTest>

Q_DECLARE_METATYPE(LocalHttpServer::Route)

namespace {

using Route = LocalHttpServer::Route;

Route page(const QByteArray &body, const QByteArray &contentType = "text/html")
{
    Route route{200, {}, 0, false, 0};
    route.body = body;
    route.contentType = contentType;
    return route;
}

} // namespace

class TestCliTitle : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void describesALinkByItsPageTitle_data();
    void describesALinkByItsPageTitle();
    void aPasswordIsNeverShownInTheNote();
    void aTitleIsCutToWhatALinkHolds();

private:
    TolvaneCli m_cli;
    std::unique_ptr<LocalHttpServer> m_server;
};

void TestCliTitle::init()
{
    QVERIFY(m_cli.setUp());
    m_server = std::make_unique<LocalHttpServer>();
    QVERIFY(m_server->listen());
}

void TestCliTitle::describesALinkByItsPageTitle_data()
{
    QTest::addColumn<Route>("route"); // at /page
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("description"); // empty: the URL
    QTest::addColumn<QByteArray>("note"); // a part of stderr; empty: nothing said
    QTest::addColumn<int>("requests");

    const QStringList none;
    QTest::newRow("a title") << page("<!DOCTYPE html><html><head><title>Qt 6 docs</title></head><body>x</body>")
                             << none << QStringLiteral("Qt 6 docs") << QByteArray() << 1;
    QTest::newRow("blanks, an entity, a bar")
        << page("<title>\n  Qt &amp; KDE |\tNews  </title>") << none << QStringLiteral("Qt & KDE \u00a6 News")
        << QByteArray() << 1;
    QTest::newRow("a control character") << page("<title>a&#7;b</title>") << none << QStringLiteral("ab")
                                         << QByteArray() << 1;
    QTest::newRow("the header's charset")
        << page("<title>Caf\xe9</title>", "text/html; charset=windows-1252") << none << QStringLiteral("Caf\u00e9")
        << QByteArray() << 1;
    QTest::newRow("a META's charset") << page("<meta charset=\"iso-8859-1\"><title>Caf\xe9</title>") << none
                                      << QStringLiteral("Caf\u00e9") << QByteArray() << 1;
    QTest::newRow("UTF-8") << page("<title>Caf\xc3\xa9 \xe2\x80\x94 menu</title>") << none
                           << QStringLiteral("Caf\u00e9 \u2014 menu") << QByteArray() << 1;
    QTest::newRow("no title") << page("<p>Nothing to call it") << none << QString()
                              << QByteArray("(the page has no title): the URL is the description.") << 1;
    QTest::newRow("an empty title") << page("<title>  </title>") << none << QString()
                                    << QByteArray("the page has no title") << 1;
    QTest::newRow("not a page") << page("<title>Not read</title>", "application/pdf") << none << QString()
                                << QByteArray("the page has no title") << 1;
    QTest::newRow("gone") << Route{404, {}, 0, false, 0} << none << QString() << QByteArray("(HTTP 404)") << 1;
    QTest::newRow("a title past the first 256 KiB")
        << page("<!--" + QByteArray(300 * 1024, 'x') + "--><title>Too far</title>") << none << QString()
        << QByteArray("the page has no title") << 1;
    Route silent{200, {}, 0, true, 0};
    QTest::newRow("a server that never answers") << silent << QStringList{QStringLiteral("--timeout"), QStringLiteral("0.5")}
                                                 << QString() << QByteArray("(timeout)") << 1;
    Route endlessHeader{200, {}, 0, false, 0};
    endlessHeader.endlessHeader = true;
    QTest::newRow("a header line without an end") << endlessHeader
                                                  << QStringList{QStringLiteral("--timeout"), QStringLiteral("0.5")}
                                                  << QString() << QByteArray("(timeout)") << 1;
    QTest::newRow("--no-fetch") << page("<title>Not asked</title>") << QStringList{QStringLiteral("--no-fetch")}
                                << QString() << QByteArray() << 0;
}

void TestCliTitle::describesALinkByItsPageTitle()
{
    QFETCH(Route, route);
    QFETCH(QStringList, options);
    QFETCH(QString, description);
    QFETCH(QByteArray, note);
    QFETCH(int, requests);

    m_server->route("/page", route);
    const QString url = m_server->url(QStringLiteral("/page"));
    const CliRun added = m_cli.runServing(m_cli.withFile(QStringList{QStringLiteral("add"), url} + options));
    QCOMPARE(added.status, 0);
    if (note.isEmpty())
        QVERIFY2(added.err.isEmpty(), added.err.constData());
    else
        QVERIFY2(added.err.contains(note), added.err.constData());
    QCOMPARE(m_server->requests.size(), requests);
    if (requests > 0)
        QCOMPARE(m_server->requests.first(), QByteArray("GET /page"));
    const QByteArray line = (description.isEmpty() ? url : description).toUtf8() + '|' + url.toUtf8() + "\r\n";
    QVERIFY2(readAll(m_cli.fileName).endsWith(line), readAll(m_cli.fileName).right(300).constData());
}

void TestCliTitle::aPasswordIsNeverShownInTheNote()
{
    m_server->route("/page", Route{404, {}, 0, false, 0});
    const QString url = QStringLiteral("http://user:secret@127.0.0.1:%1/page").arg(m_server->port());
    const CliRun added = m_cli.runServing(m_cli.withFile({QStringLiteral("add"), url}));
    QCOMPARE(added.status, 0);
    QCOMPARE(added.err, "tolvane: no title from http://user@127.0.0.1:" + QByteArray::number(m_server->port())
                            + "/page (HTTP 404): the URL is the description.\n");
}

void TestCliTitle::aTitleIsCutToWhatALinkHolds()
{
    m_server->route("/page", page("<title>" + QByteArray(100000, 't') + "</title>"));
    const QString url = m_server->url(QStringLiteral("/page"));
    const CliRun added = m_cli.runServing(m_cli.withFile({QStringLiteral("add"), url}));
    QCOMPARE(added.status, 0);
    QVERIFY(readAll(m_cli.fileName).endsWith(QByteArray(MaxLinkValueLength, 't') + '|' + url.toUtf8() + "\r\n"));
}

QTEST_GUILESS_MAIN(TestCliTitle)
#include "tst_clititle.moc"
