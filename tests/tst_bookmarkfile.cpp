// The browsers' bookmark files: reading the shapes Firefox, Chromium and
// older browsers write, choosing what an import adds, and an export that
// reads back as the same links.
#include "bookmarkexport.h"
#include "bookmarkhtml.h"
#include "bookmarkimport.h"
#include "linkfile.h"
#include "linkfiles.h"
#include "linkstore.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

QString dataFile(const char *name)
{
    return QStringLiteral(TOLVANE_TEST_DATA "/bookmarks/") + QString::fromLatin1(name);
}

// "Folder / Sub<TAB>title<TAB>url", one per bookmark.
QStringList describe(const std::vector<Bookmark> &bookmarks)
{
    QStringList rows;
    for (const Bookmark &bookmark : bookmarks)
        rows.append(bookmark.folders.join(QStringLiteral(" / ")) + QLatin1Char('\t') + bookmark.title
                    + QLatin1Char('\t') + bookmark.url);
    return rows;
}

QStringList describe(const std::vector<ImportedBookmark> &links)
{
    QStringList rows;
    for (const ImportedBookmark &link : links)
        rows.append(link.description + QLatin1Char('\t') + link.url);
    return rows;
}

LinkEntries entriesOf(const QByteArray &content, QTemporaryDir *dir)
{
    const QString fileName = dir->filePath(QStringLiteral("VdTolvane.dat"));
    LinkEntries entries;
    QString error;
    if (!writeAll(fileName, content) || !LinkStore(fileName).load(&entries, &error))
        qWarning("%s", qPrintable(error));
    return entries;
}

} // namespace

class TestBookmarkFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsBrowserExports_data();
    void readsBrowserExports();
    void foldersAreTheListAfterTheirHeading_data();
    void foldersAreTheListAfterTheirHeading();
    void missingOrHostileFileIsNamed();
    void importAddsWhatIsNewAndWebOnly_data();
    void importAddsWhatIsNewAndWebOnly();
    void descriptionsNeverSplitALine_data();
    void descriptionsNeverSplitALine();
    void importEditsAppendInFileOrder();
    void exportReadsBackAsTheSameLinks_data();
    void exportReadsBackAsTheSameLinks();
    void exportIsWhatBrowsersImport();
};

void TestBookmarkFile::readsBrowserExports_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QStringList>("bookmarks");
    QTest::newRow("Chromium: CR LF, bar folder, icons, raw & in URLs, items at the top level")
        << dataFile("chromium.html")
        << QStringList{
               QStringLiteral("Bookmarks bar\tDebian -- The Universal Operating System\thttps://www.debian.org/"),
               QStringLiteral("Bookmarks bar / Search & find\tDuckDuckGo: qt\thttps://duckduckgo.com/?q=qt&ia=web"),
               QStringLiteral("Bookmarks bar / Search & find\tSearch \"exact\" 'quoted'\t"
                              "https://www.google.com/search?q=%22exact%22&hl=en"),
               QStringLiteral("\tDebian again (other bookmarks)\thttps://www.debian.org/"),
               QStringLiteral("\tHacker News\thttps://news.ycombinator.com/"),
               QStringLiteral("\tSettings\tchrome://settings/"),
           };
    QTest::newRow("Firefox: LF, nested folders, HR, entities, place:, bookmarklets, empty title")
        << dataFile("firefox.html")
        << QStringList{
               QStringLiteral("Mozilla Firefox\tGet Help\thttps://support.mozilla.org/products/firefox"),
               QStringLiteral("Mozilla Firefox\tAbout Us\thttps://www.mozilla.org/about/"),
               QStringLiteral("\tRecently Bookmarked\tplace:parent=menu________&queryType=1&sort=12&maxResults=10"),
               QStringLiteral("\tC++20 & the \"library\" \u2014 cppreference\thttps://en.cppreference.com/w/cpp/20"),
               QStringLiteral("\tShow title (bookmarklet)\tjavascript:(function(){alert(document.title)})()"),
               QStringLiteral("Bookmarks Toolbar / Qt\tQNetworkAccessManager | Qt Network 6\t"
                              "https://doc.qt.io/qt-6/qnetworkaccessmanager.html"),
               QStringLiteral("Bookmarks Toolbar / Qt\tQCommandLineParser Class\t"
                              "https://doc.qt.io/qt-6/qcommandlineparser.html"),
               QStringLiteral("Bookmarks Toolbar / Qt\tQt Wiki\thttps://wiki.qt.io/Main"),
               QStringLiteral("Bookmarks Toolbar\tcppreference again\thttps://en.cppreference.com/w/cpp/20"),
               QStringLiteral("Bookmarks Toolbar\tConfiguration\tabout:config"),
               QStringLiteral("Bookmarks Toolbar\tlibxml2 <HTML parser> '2.9'\thttps://gitlab.gnome.org/GNOME/libxml2"),
               QStringLiteral("Other Bookmarks\tDebian FTP\tftp://ftp.debian.org/debian/"),
               QStringLiteral("Other Bookmarks\tLocal docs\tfile:///usr/share/doc/"),
               QStringLiteral("Other Bookmarks\t\thttps://example.org/empty-title"),
               QStringLiteral("Other Bookmarks\tA data page\tdata:text/html,<h1>hi</h1>"),
           };
    QTest::newRow("notes in DD, a folder's list inside its note, a last folder never closed")
        << dataFile("dd-notes-unclosed.html")
        << QStringList{
               QStringLiteral("Reading\tLWN.net\thttps://lwn.net/"),
               QStringLiteral("Reading\tKernel docs\thttps://www.kernel.org/doc/html/latest/"),
               QStringLiteral("Reading / Papers\tPL papers\thttps://arxiv.org/list/cs.PL/recent"),
               QStringLiteral("\tOpenBSD FAQ\thttps://www.openbsd.org/faq/"),
               QStringLiteral("Tools\tGNU make manual\thttps://www.gnu.org/software/make/manual/"),
               QStringLiteral("Tools\tCMake\n Reference Documentation\thttps://cmake.org/cmake/help/latest/"),
           };
    QTest::newRow("META charset windows-1252") << dataFile("windows-1252.html")
                                               << QStringList{QStringLiteral("Caf\u00e9s\tCaf\u00e9 \u201cNoir\u201d "
                                                                             "\u2013 Men\u00fc\t"
                                                                             "http://www.example.com/caf%E9")};
}

void TestBookmarkFile::readsBrowserExports()
{
    QFETCH(QString, fileName);
    QFETCH(QStringList, bookmarks);
    std::vector<Bookmark> read;
    QString error;
    QVERIFY2(ReadBookmarkFile(fileName, &read, &error), qPrintable(error));
    QCOMPARE(describe(read), bookmarks);
}

void TestBookmarkFile::foldersAreTheListAfterTheirHeading_data()
{
    QTest::addColumn<QByteArray>("html");
    QTest::addColumn<QStringList>("bookmarks");
    QTest::newRow("list beside the heading, no DT closed")
        << QByteArray("<DL><p><DT><H3>F</H3>\n<DL><p><DT><A HREF=\"u1\">a</A>\n</DL><p><DT><A HREF=\"u2\">b</A></DL>")
        << QStringList{QStringLiteral("F\ta\tu1"), QStringLiteral("\tb\tu2")};
    QTest::newRow("list inside a note after the heading")
        << QByteArray("<DL><p><DT><H3>F</H3><DD>note<DL><p><DT><A HREF=\"u1\">a</A></DL><p>"
                      "<DT><A HREF=\"u2\">b</A></DL>")
        << QStringList{QStringLiteral("F\ta\tu1"), QStringLiteral("\tb\tu2")};
    QTest::newRow("separator then a folder")
        << QByteArray("<DL><p><DT><A HREF=\"u0\">z</A><HR><DT><H3>F</H3><DL><p><DT><A HREF=\"u1\">a</A></DL><p>"
                      "<DT><A HREF=\"u2\">b</A></DL>")
        << QStringList{QStringLiteral("\tz\tu0"), QStringLiteral("F\ta\tu1"), QStringLiteral("\tb\tu2")};
    QTest::newRow("a heading without a list owns no later list")
        << QByteArray("<DL><p><DT><H3>Empty</H3><DT><A HREF=\"u1\">a</A><DT><H3>G</H3><DL><p>"
                      "<DT><A HREF=\"u2\">b</A></DL></DL>")
        << QStringList{QStringLiteral("\ta\tu1"), QStringLiteral("G\tb\tu2")};
    QTest::newRow("entities decoded once, a data: icon never read")
        << QByteArray("<DL><p><DT><A HREF=\"http://x/?a=1&amp;b=2&copy=3\" ICON=\"data:image/png;base64,AAAA\">"
                      "&amp;amp; &lt;b&gt; &#8212; &#x263A;</A></DL>")
        << QStringList{QStringLiteral("\t&amp; <b> \u2014 \u263a\thttp://x/?a=1&b=2&copy=3")};
    QTest::newRow("no META, UTF-8 throughout") << QByteArray("<DL><p><DT><A HREF=\"u\">\xc3\xa9t\xc3\xa9</A></DL>")
                                                << QStringList{QStringLiteral("\t\u00e9t\u00e9\tu")};
    QTest::newRow("no META, not UTF-8: Latin-1") << QByteArray("<DL><p><DT><A HREF=\"u\">\xe9t\xe9</A></DL>")
                                                 << QStringList{QStringLiteral("\t\u00e9t\u00e9\tu")};
    QTest::newRow("not HTML at all") << QByteArray("\x00\x01\x02 plain text | with a bar\r\n", 28)
                                     << QStringList{};
}

void TestBookmarkFile::foldersAreTheListAfterTheirHeading()
{
    QFETCH(QByteArray, html);
    QFETCH(QStringList, bookmarks);
    QCOMPARE(describe(ParseBookmarkHtml({html.constData(), size_t(html.size())})), bookmarks);
}

void TestBookmarkFile::missingOrHostileFileIsNamed()
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("none.html"));
    std::vector<Bookmark> read;
    QString error;
    QVERIFY(!ReadBookmarkFile(missing, &read, &error));
    QCOMPARE(error, QStringLiteral("Could not read the bookmark file \"%1\": there is no such file.").arg(missing));
    QVERIFY(!ReadBookmarkFile(dir.path(), &read, &error));
    QCOMPARE(error,
             QStringLiteral("Could not read the bookmark file \"%1\": it is a folder, not a file.").arg(dir.path()));
}

void TestBookmarkFile::importAddsWhatIsNewAndWebOnly_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("links");
    QTest::addColumn<bool>("folders");
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QStringList>("duplicates");
    QTest::addColumn<int>("skipped");

    const QByteArray oneLink = anchor() + "\r\nDebian|  https://www.debian.org/ \r\n";
    QTest::newRow("Chromium: a URL in the list (blanks aside) and one seen earlier in the file")
        << dataFile("chromium.html") << oneLink << false
        << QStringList{QStringLiteral("DuckDuckGo: qt\thttps://duckduckgo.com/?q=qt&ia=web"),
                       QStringLiteral("Search \"exact\" 'quoted'\thttps://www.google.com/search?q=%22exact%22&hl=en"),
                       QStringLiteral("Hacker News\thttps://news.ycombinator.com/")}
        << QStringList{QStringLiteral("Debian -- The Universal Operating System\thttps://www.debian.org/"),
                       QStringLiteral("Debian again (other bookmarks)\thttps://www.debian.org/")}
        << 1;
    QTest::newRow("Firefox with folders: web, ftp and file links only, the bar and empty titles shown")
        << dataFile("firefox.html") << anchor() + "\r\n" << true
        << QStringList{
               QStringLiteral("Mozilla Firefox / Get Help\thttps://support.mozilla.org/products/firefox"),
               QStringLiteral("Mozilla Firefox / About Us\thttps://www.mozilla.org/about/"),
               QStringLiteral("C++20 & the \"library\" \u2014 cppreference\thttps://en.cppreference.com/w/cpp/20"),
               QStringLiteral("Bookmarks Toolbar / Qt / QNetworkAccessManager \u00a6 Qt Network 6\t"
                              "https://doc.qt.io/qt-6/qnetworkaccessmanager.html"),
               QStringLiteral("Bookmarks Toolbar / Qt / QCommandLineParser Class\t"
                              "https://doc.qt.io/qt-6/qcommandlineparser.html"),
               QStringLiteral("Bookmarks Toolbar / Qt / Qt Wiki\thttps://wiki.qt.io/Main"),
               QStringLiteral("Bookmarks Toolbar / libxml2 <HTML parser> '2.9'\thttps://gitlab.gnome.org/GNOME/libxml2"),
               QStringLiteral("Other Bookmarks / Debian FTP\tftp://ftp.debian.org/debian/"),
               QStringLiteral("Other Bookmarks / Local docs\tfile:///usr/share/doc/"),
               QStringLiteral("Other Bookmarks / https://example.org/empty-title\thttps://example.org/empty-title"),
           }
        << QStringList{QStringLiteral("Bookmarks Toolbar / cppreference again\thttps://en.cppreference.com/w/cpp/20")}
        << 4;
    QTest::newRow("notes, an unclosed folder, a title over two lines")
        << dataFile("dd-notes-unclosed.html") << oneLink << false
        << QStringList{QStringLiteral("LWN.net\thttps://lwn.net/"),
                       QStringLiteral("Kernel docs\thttps://www.kernel.org/doc/html/latest/"),
                       QStringLiteral("PL papers\thttps://arxiv.org/list/cs.PL/recent"),
                       QStringLiteral("OpenBSD FAQ\thttps://www.openbsd.org/faq/"),
                       QStringLiteral("GNU make manual\thttps://www.gnu.org/software/make/manual/"),
                       QStringLiteral("CMake\u00b6 Reference Documentation\thttps://cmake.org/cmake/help/latest/")}
        << QStringList{} << 0;
    QTest::newRow("a Windows-1252 list takes what it can hold and skips the rest")
        << dataFile("beyond-windows-1252.html") << anchor() + "\r\nCaf\xe9|http://x/\r\n" << false
        << QStringList{QStringLiteral("About Debian \u2013 \u201cthe universal OS\u201d\thttps://www.debian.org/intro/about")}
        << QStringList{} << 2;
}

void TestBookmarkFile::importAddsWhatIsNewAndWebOnly()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, links);
    QFETCH(bool, folders);
    QFETCH(QStringList, added);
    QFETCH(QStringList, duplicates);
    QFETCH(int, skipped);

    QTemporaryDir dir;
    const LinkEntries entries = entriesOf(links, &dir);
    std::vector<Bookmark> bookmarks;
    QString error;
    QVERIFY2(ReadBookmarkFile(fileName, &bookmarks, &error), qPrintable(error));
    const BookmarkImport plan = PlanBookmarkImport(
        entries, bookmarks, folders ? BookmarkFolders::InDescription : BookmarkFolders::Dropped);
    QCOMPARE(describe(plan.added), added);
    QCOMPARE(describe(plan.duplicates), duplicates);
    QCOMPARE(int(plan.skipped.size()), skipped);
    QCOMPARE(plan.summary(), QStringLiteral("Added %1, duplicates %2, skipped %3.")
                                 .arg(added.size())
                                 .arg(duplicates.size())
                                 .arg(skipped));
}

void TestBookmarkFile::descriptionsNeverSplitALine_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("description");
    QTest::newRow("bar") << QStringLiteral("a | b") << QStringLiteral("a \u00a6 b");
    QTest::newRow("CR LF, CR and LF, each one mark")
        << QStringLiteral("one\r\ntwo\rthree\nfour") << QStringLiteral("one\u00b6two\u00b6three\u00b6four");
    QTest::newRow("blanks and breaks at the ends trimmed") << QStringLiteral(" \n title \r\n")
                                                           << QStringLiteral("title");
    QTest::newRow("a tab is a blank, other controls the replacement mark")
        << QStringLiteral("a\tb\x1b[2J c\u009b d\x7f") << QStringLiteral("a b\ufffd[2J c\ufffd d\ufffd");
}

void TestBookmarkFile::descriptionsNeverSplitALine()
{
    QFETCH(QString, title);
    QFETCH(QString, description);
    QCOMPARE(BookmarkDescription(title), description);
}

void TestBookmarkFile::importEditsAppendInFileOrder()
{
    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("VdTolvane.dat"));
    QVERIFY(writeAll(fileName, anchor() + "\r\nCaf\xe9|http://x/\r\n"));
    LinkStore store(fileName);
    LinkEntries entries;
    QString error;
    QVERIFY2(store.load(&entries, &error), qPrintable(error));
    const QByteArray html = "<DL><p><DT><A HREF=\"http://a/\">\u00e9t\u00e9</A><DT><A HREF=\"http://b/\">b</A></DL>";
    const BookmarkImport plan =
        PlanBookmarkImport(entries, ParseBookmarkHtml({html.constData(), size_t(html.size())}),
                           BookmarkFolders::Dropped);
    const std::vector<LinkEdit> edits = plan.edits(entries);
    QCOMPARE(edits.size(), size_t(2));
    for (size_t i = 0; i < edits.size(); ++i) {
        QCOMPARE(edits[i].kind, LinkEdit::Kind::Insert);
        QVERIFY(edits[i].atEnd);
        QCOMPARE(edits[i].row, int(2 + i));
    }
    // In the list's own encoding.
    QCOMPARE(edits[0].line, (LinkLine{"\xe9t\xe9", "http://a/"}));
    QCOMPARE(edits[1].line, (LinkLine{"b", "http://b/"}));
}

void TestBookmarkFile::exportReadsBackAsTheSameLinks_data()
{
    QTest::addColumn<QByteArray>("links");
    QTest::addColumn<QStringList>("expected"); // empty: the list as it is
    const QByteArray tricky = anchor() + "\r\nQ&A <b>\"bold\"</b> it's &amp; &#8212;|http://x/?a=1&copy=2&b=\"q\"\r\n"
                                         "Caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x98\x80|https://example.org/caf%C3%A9\r\n"
                                         "Files|file:///usr/share/doc/\r\n";
    QTest::newRow("markup, entities and quotes in titles and URLs, UTF-8") << tricky << QStringList{};
    QTest::newRow("a Windows-1252 list comes back as the same text")
        << anchor() + "\r\nCaf\xe9 \x93quoted\x94|http://x/caf\xe9\r\n" << QStringList{};
    QTest::newRow("a value without a scheme is written as the web address it opens")
        << anchor() + "\r\nBare|example.com/path\r\n"
        << QStringList{QString::fromUtf8(AnchorLink().data(), qsizetype(AnchorLink().size())).replace(
                           QLatin1Char('|'), QLatin1Char('\t')),
                       QStringLiteral("Bare\thttp://example.com/path")};
}

void TestBookmarkFile::exportReadsBackAsTheSameLinks()
{
    QFETCH(QByteArray, links);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    const LinkEntries entries = entriesOf(links, &dir);
    QVERIFY(entries.count() > 1);
    if (expected.isEmpty()) {
        for (qsizetype row = 0; row < entries.count(); ++row)
            expected.append(entries.text(entries.description(row)) + QLatin1Char('\t')
                            + entries.text(entries.url(row)));
    }
    const QString exported = dir.filePath(QStringLiteral("bookmarks.html"));
    QString error;
    QVERIFY2(WriteBookmarkFile(exported, entries, &error), qPrintable(error));

    // Into an empty list, as a browser would take it.
    const LinkEntries empty = entriesOf({}, &dir);
    QCOMPARE(empty.count(), 0);
    std::vector<Bookmark> bookmarks;
    QVERIFY2(ReadBookmarkFile(exported, &bookmarks, &error), qPrintable(error));
    const BookmarkImport plan = PlanBookmarkImport(empty, bookmarks, BookmarkFolders::Dropped);
    QCOMPARE(describe(plan.added), expected);
    QCOMPARE(plan.duplicates.size(), size_t(0));
    QCOMPARE(plan.skipped.size(), size_t(0));
}

void TestBookmarkFile::exportIsWhatBrowsersImport()
{
    QTemporaryDir dir;
    const LinkEntries entries = entriesOf(anchor() + "\r\nA \"b\" <c>|http://x/?q=\"1\"&r=<2>\r\n", &dir);
    const QByteArray html = BookmarkHtml(entries);
    QVERIFY(html.startsWith("<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"));
    QVERIFY(html.contains("<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"));
    QVERIFY(html.contains("<DL><p>\n"));
    QVERIFY(html.contains("    <DT><A HREF=\"http://x/?q=&quot;1&quot;&amp;r=&lt;2&gt;\">"
                          "A &quot;b&quot; &lt;c&gt;</A>\n"));
    QVERIFY(html.endsWith("</DL><p>\n"));
}

QTEST_GUILESS_MAIN(TestBookmarkFile)
#include "tst_bookmarkfile.moc"
