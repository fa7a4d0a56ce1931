// Where a page says its icon is: the first <link rel="icon"> of its start,
// resolved against the page, never an SVG or anything but the web; else the
// site's /favicon.ico.
#include "pageicon.h"
#include "pagetitle.h"

#include <QTest>

class TestPageIcon : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void findsTheIconAPageNames_data();
    void findsTheIconAPageNames();
    void looksNoDeeperThanAHead();
    void looksOnlyAtThePagesStart();
};

void TestPageIcon::findsTheIconAPageNames_data()
{
    QTest::addColumn<QByteArray>("html");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("icon"); // empty: none

    const QString page = QStringLiteral("https://www.example.org/docs/page.html?x=1#top");
    const QString favicon = QStringLiteral("https://www.example.org/favicon.ico");
    QTest::newRow("rel=icon, relative") << QByteArray("<html><head><link rel=\"icon\" href=\"img/i.png\"></head>")
                                        << page << QStringLiteral("https://www.example.org/docs/img/i.png");
    QTest::newRow("shortcut icon, from the root")
        << QByteArray("<head><LINK REL=\"Shortcut Icon\" HREF=\"/static/f.ico\"><title>t</title>") << page
        << QStringLiteral("https://www.example.org/static/f.ico");
    QTest::newRow("protocol-relative, another host")
        << QByteArray("<link rel=icon href=//cdn.example.net/i.png>") << page << QStringLiteral("https://cdn.example.net/i.png");
    QTest::newRow("the first of two") << QByteArray("<link rel=icon href=/a.png><link rel=icon href=/b.png>") << page
                                      << QStringLiteral("https://www.example.org/a.png");
    QTest::newRow("stylesheet and apple-touch-icon passed over")
        << QByteArray("<link rel=stylesheet href=/s.css><link rel=apple-touch-icon href=/t.png><link rel=icon href=/i.gif>")
        << page << QStringLiteral("https://www.example.org/i.gif");
    QTest::newRow("SVG by type passed over")
        << QByteArray("<link rel=icon type=\"image/svg+xml\" href=/i><link rel=icon href=/i.png>") << page
        << QStringLiteral("https://www.example.org/i.png");
    QTest::newRow("SVG by name passed over") << QByteArray("<link rel=icon href=/i.SVG>") << page << favicon;
    QTest::newRow("data: passed over") << QByteArray("<link rel=icon href=\"data:image/png;base64,iVBORw0KGgo=\">")
                                       << page << favicon;
    QTest::newRow("javascript: passed over") << QByteArray("<link rel=icon href=\"javascript:alert(1)\">") << page << favicon;
    QTest::newRow("file: passed over") << QByteArray("<link rel=icon href=\"file:///etc/passwd\">") << page << favicon;
    QTest::newRow("empty href") << QByteArray("<link rel=icon href=\"\">") << page << favicon;
    QTest::newRow("no link") << QByteArray("<title>Nothing</title>") << page << favicon;
    QTest::newRow("not HTML at all") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0", 11) << page << favicon;
    QTest::newRow("no page") << QByteArray() << page << favicon;
    QTest::newRow("favicon keeps the port, drops the password")
        << QByteArray() << QStringLiteral("http://user:secret@127.0.0.1:8080/a/b") << QStringLiteral("http://127.0.0.1:8080/favicon.ico");
    QTest::newRow("a file: page has none") << QByteArray("<link rel=icon href=http://x.example/i.png>")
                                           << QStringLiteral("file:///home/u/page.html") << QString();
    QTest::newRow("a page without a host has none") << QByteArray() << QStringLiteral("http:///path") << QString();
}

void TestPageIcon::findsTheIconAPageNames()
{
    QFETCH(QByteArray, html);
    QFETCH(QString, page);
    QFETCH(QString, icon);
    QCOMPARE(PageIconUrl(html, QUrl(page)).toString(), icon);
}

// A page nested a million deep is walked no deeper than a head sits.
void TestPageIcon::looksNoDeeperThanAHead()
{
    const QByteArray deep = QByteArray(100000, 'x').replace('x', "<div>") + "<link rel=icon href=/deep.png>";
    QCOMPARE(PageIconUrl(deep, QUrl(QStringLiteral("http://x.example/"))),
             QUrl(QStringLiteral("http://x.example/favicon.ico")));
    QCOMPARE(PageIconUrl("<html><head><link rel=icon href=/near.png>", QUrl(QStringLiteral("http://x.example/"))),
             QUrl(QStringLiteral("http://x.example/near.png")));
}

void TestPageIcon::looksOnlyAtThePagesStart()
{
    const QByteArray late = QByteArray(MaxPageTitleBytes, ' ') + "<link rel=icon href=/late.png>";
    QCOMPARE(PageIconUrl(late, QUrl(QStringLiteral("http://x.example/"))), QUrl(QStringLiteral("http://x.example/favicon.ico")));
}

QTEST_GUILESS_MAIN(TestPageIcon)
#include "tst_pageicon.moc"
