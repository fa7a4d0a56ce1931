// The terminal command, the real binary on real files: each command's main
// path, its exit status and its refusals in the dialog's words; browser
// exports in and out; links checked against a server on this machine; and
// the file it uses when none is named.
#include "filesetups.h"
#include "linkfile.h"
#include "linkfiles.h"
#include "linkvalues.h"
#include "localhttpserver.h"
#include "tolvanecli.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

QString dataFile(const char *name)
{
    return QStringLiteral(TOLVANE_TEST_DATA "/bookmarks/") + QString::fromLatin1(name);
}

const QByteArray TwoLinks = anchor() + "\r\nOne|http://one.example/\r\nTwo|http://two.example/\r\n";

QByteArray record(int row, const QByteArray &line)
{
    return QByteArray::number(row) + '\t' + QByteArray(line).replace('|', '\t') + '\n';
}

// The lines of the file after the anchor, joined by "\r\n", for tables.
QByteArray withAnchor(const QByteArray &rest)
{
    return anchor() + "\r\n" + rest;
}


// Unset means unchanged in the table.
const QByteArray Unchanged = QByteArrayLiteral("<unchanged>");

} // namespace

class TestTolvaneCli : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void commands_data();
    void commands();
    void opensThroughTheDesktopWithJumpsGuards_data();
    void opensThroughTheDesktopWithJumpsGuards();
    void anOpenerThatFailsIsSaidSo();
    void helpListsEveryCommandAndTheExitStatus();
    void filesThatCannotBeReadAreNamed_data();
    void filesThatCannotBeReadAreNamed();
    void listsAsJson();
    void importsBrowserExports_data();
    void importsBrowserExports();
    void dryRunWritesNothing();
    void exportThenImportGivesTheSameLinks();
    void checksLinksAgainstALocalServer();
    void checkFixesPermanentRedirects();
    void usesTheUsersFileByDefault();
    void bashCompletesCommandsOptionsAndFiles_data();
    void bashCompletesCommandsOptionsAndFiles();

private:
    QStringList withFile(const QStringList &arguments) const { return m_cli.withFile(arguments); }
    CliRun run(const QStringList &arguments, int timeoutMs = 30000) { return m_cli.run(arguments, {}, timeoutMs); }
    CliRun runServing(const QStringList &arguments) { return m_cli.runServing(arguments); }

    TolvaneCli m_cli;
};

void TestTolvaneCli::init()
{
    QVERIFY(m_cli.setUp());
}

void TestTolvaneCli::commands_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QString>("err"); // what stderr says after "tolvane: "
    QTest::addColumn<QByteArray>("after");

    const QByteArray a = anchor();
    const auto args = [](std::initializer_list<const char *> list) {
        QStringList arguments;
        for (const char *argument : list)
            arguments.append(QString::fromUtf8(argument));
        return arguments;
    };
    const QByteArray listed = record(0, a) + record(1, "One|http://one.example/") + record(2, "Two|http://two.example/");
    const QString noFirst = FirstEntryIsFixed();
    const QString lineBreak = DescriptionRefusal(QStringLiteral("a\nb"), LinkEncoding::Utf8);
    const QString notCp1252 = DescriptionRefusal(QStringLiteral("\u2713 done"), LinkEncoding::Windows1252);

    // list and find
    QTest::newRow("list") << TwoLinks << args({"list"}) << 0 << listed << QString() << Unchanged;
    QTest::newRow("list: a Windows-1252 file shown in UTF-8")
        << withAnchor("Caf\xe9 \x93noir\x94|http://caf\xe9.example/\r\n") << args({"list"}) << 0
        << record(0, a) + "1\tCaf\xc3\xa9 \xe2\x80\x9cnoir\xe2\x80\x9d\thttp://caf\xc3\xa9.example/\n" << QString()
        << Unchanged;
    QTest::newRow("list: tabs and control characters cannot break a record")
        << withAnchor("Tab\there\x1b[2J|http://x/\x7f\r\n") << args({"list"}) << 0
        << record(0, a) + "1\tTab here\xef\xbf\xbd[2J\thttp://x/\xef\xbf\xbd\n" << QString() << Unchanged;
    QTest::newRow("list: an edited first line gets the anchor on top, as in the dialog, and is not written")
        << QByteArray("x|http://x/\r\n") << args({"list"}) << 0 << record(0, a) + record(1, "x|http://x/")
        << QString() << Unchanged;
    QTest::newRow("list: a missing file lists the default links and is not made")
        << QByteArray() << args({"list"}) << 0 << QByteArray() << QString() << Unchanged;
    QTest::newRow("list takes no arguments") << TwoLinks << args({"list", "x"}) << 2 << QByteArray()
                                             << QStringLiteral("list takes no arguments.") << Unchanged;
    QTest::newRow("find: case does not matter") << TwoLinks << args({"find", "ONE"}) << 0
                                                << record(1, "One|http://one.example/") << QString() << Unchanged;
    QTest::newRow("find: every word, in the description or the URL")
        << TwoLinks << args({"find", "two", "EXAMPLE"}) << 0 << record(2, "Two|http://two.example/") << QString()
        << Unchanged;
    QTest::newRow("find: nothing matches all words") << TwoLinks << args({"find", "one", "two"}) << 1
                                                     << QByteArray() << QString() << Unchanged;
    QTest::newRow("find needs a word") << TwoLinks << args({"find"}) << 2 << QByteArray()
                                       << QStringLiteral("find needs a word to look for.") << Unchanged;

    // add
    QTest::newRow("add at the end") << TwoLinks << args({"add", "http://three.example/", "Three"}) << 0
                                    << record(3, "Three|http://three.example/") << QString()
                                    << TwoLinks + "Three|http://three.example/\r\n";
    QTest::newRow("add without a description, not asking the page: the URL is the description")
        << TwoLinks << args({"add", "http://three.example/", "--no-fetch"}) << 0
        << record(3, "http://three.example/|http://three.example/") << QString()
        << TwoLinks + "http://three.example/|http://three.example/\r\n";
    QTest::newRow("add below a link") << TwoLinks << args({"add", "http://x/", "X", "--after", "1"}) << 0
                                      << record(2, "X|http://x/") << QString()
                                      << withAnchor("One|http://one.example/\r\nX|http://x/\r\nTwo|http://two.example/\r\n");
    QTest::newRow("add: a URL in the list is refused, naming the link")
        << TwoLinks << args({"add", " http://one.example/ ", "Again"}) << 1 << QByteArray()
        << QStringLiteral("\"http://one.example/\" is already in the list as \"One\" (link 1); --allow-duplicate "
                          "adds it anyway.")
        << Unchanged;
    QTest::newRow("add: a duplicate allowed") << TwoLinks
                                              << args({"add", "http://one.example/", "Again", "--allow-duplicate"})
                                              << 0 << record(3, "Again|http://one.example/") << QString()
                                              << TwoLinks + "Again|http://one.example/\r\n";
    QTest::newRow("add: a line break in a description") << TwoLinks << args({"add", "http://x/", "a\nb"}) << 1
                                                         << QByteArray() << lineBreak << Unchanged;
    QTest::newRow("add: what a Windows-1252 file cannot hold")
        << withAnchor("Caf\xe9|http://x/\r\n") << args({"add", "http://y/", "\u2713 done"}) << 1 << QByteArray()
        << notCp1252 << Unchanged;
    QTest::newRow("add: typed text in a Windows-1252 file's encoding")
        << withAnchor("Caf\xe9|http://x/\r\n") << args({"add", "http://y/", "Men\u00fc \u20ac"}) << 0
        << QByteArray("2\tMen\xc3\xbc \xe2\x82\xac\thttp://y/\n") << QString()
        << withAnchor("Caf\xe9|http://x/\r\nMen\xfc \x80|http://y/\r\n");
    QTest::newRow("add: a javascript: URL") << TwoLinks << args({"add", "javascript:alert(1)", "Script"}) << 1
                                            << QByteArray()
                                            << UrlRefusal(QStringLiteral("javascript:alert(1)"), LinkEncoding::Utf8)
                                            << Unchanged;
    QTest::newRow("add: a value starting with \"-\"") << TwoLinks << args({"add", "--", "-x", "Dash"}) << 1
                                                      << QByteArray()
                                                      << UrlRefusal(QStringLiteral("-x"), LinkEncoding::Utf8)
                                                      << Unchanged;
    QTest::newRow("add below a link there is not") << TwoLinks << args({"add", "http://x/", "--after", "9"}) << 1
                                                   << QByteArray() << QStringLiteral("There is no link 9: the list has 3.")
                                                   << Unchanged;
    QTest::newRow("add below what is no index") << TwoLinks << args({"add", "http://x/", "--after", "one"}) << 2
                                                << QByteArray()
                                                << QStringLiteral("\"one\" is not an index; \"tolvane list\" shows them.")
                                                << Unchanged;
    QTest::newRow("add without a URL") << TwoLinks << args({"add"}) << 2 << QByteArray()
                                       << QStringLiteral("add takes a URL and, if you like, a description.")
                                       << Unchanged;

    // rm, edit, move
    QTest::newRow("rm by index") << TwoLinks << args({"rm", "1"}) << 0 << record(1, "One|http://one.example/")
                                 << QString() << withAnchor("Two|http://two.example/\r\n");
    QTest::newRow("rm by URL: every link with it")
        << TwoLinks + "Copy|http://one.example/\r\n" << args({"rm", "http://one.example/"}) << 0
        << record(1, "One|http://one.example/") + record(3, "Copy|http://one.example/") << QString()
        << withAnchor("Two|http://two.example/\r\n");
    QTest::newRow("rm several in one save") << TwoLinks << args({"rm", "2", "1"}) << 0
                                            << record(1, "One|http://one.example/") + record(2, "Two|http://two.example/")
                                            << QString() << withAnchor(QByteArray());
    QTest::newRow("rm the first link: refused") << TwoLinks << args({"rm", "0"}) << 1 << QByteArray()
                                                << FirstEntryIsKept() << Unchanged;
    QTest::newRow("rm: one not found, none removed") << TwoLinks << args({"rm", "1", "7"}) << 1 << QByteArray()
                                                     << QStringLiteral("There is no link 7: the list has 3.")
                                                     << Unchanged;
    QTest::newRow("rm a URL nobody has") << TwoLinks << args({"rm", "http://none/"}) << 1 << QByteArray()
                                         << QStringLiteral("No link has the URL \"http://none/\".") << Unchanged;
    QTest::newRow("edit the description") << TwoLinks << args({"edit", "2", "--description", "Deux"}) << 0
                                          << record(2, "Deux|http://two.example/") << QString()
                                          << withAnchor("One|http://one.example/\r\nDeux|http://two.example/\r\n");
    QTest::newRow("edit both") << TwoLinks << args({"edit", "1", "--url", "https://un.example/", "--description", "Un"})
                               << 0 << record(1, "Un|https://un.example/") << QString()
                               << withAnchor("Un|https://un.example/\r\nTwo|http://two.example/\r\n");
    QTest::newRow("edit the first link: refused") << TwoLinks << args({"edit", "0", "--description", "x"}) << 1
                                                  << QByteArray() << noFirst << Unchanged;
    QTest::newRow("edit with nothing to change") << TwoLinks << args({"edit", "1"}) << 2 << QByteArray()
                                                 << QStringLiteral("edit takes an index and --description, --url or "
                                                                   "both.")
                                                 << Unchanged;
    QTest::newRow("move down") << TwoLinks << args({"move", "1", "2"}) << 0 << record(2, "One|http://one.example/")
                               << QString() << withAnchor("Two|http://two.example/\r\nOne|http://one.example/\r\n");
    QTest::newRow("move the first link: refused") << TwoLinks << args({"move", "0", "2"}) << 1 << QByteArray()
                                                  << noFirst << Unchanged;
    QTest::newRow("move above the first link: refused")
        << TwoLinks << args({"move", "2", "0"}) << 1 << QByteArray()
        << QStringLiteral("Nothing moves above the first link: it stays on top.") << Unchanged;

    // the command line itself
    QTest::newRow("no command") << TwoLinks << QStringList{} << 2 << QByteArray()
                                << QStringLiteral("no command given; \"tolvane --help\" lists them.") << Unchanged;
    QTest::newRow("unknown command") << TwoLinks << args({"lsit"}) << 2 << QByteArray()
                                     << QStringLiteral("unknown command \"lsit\"; \"tolvane --help\" lists them.")
                                     << Unchanged;
    QTest::newRow("unknown option") << TwoLinks << args({"list", "--jsno"}) << 2 << QByteArray()
                                    << QStringLiteral("Unknown option 'jsno'.") << Unchanged;
    QTest::newRow("--file after the command") << TwoLinks << args({"find", "two", "--file", "%FILE"}) << 0
                                              << record(2, "Two|http://two.example/") << QString() << Unchanged;
    QTest::newRow("import: no bookmarks in it") << TwoLinks << args({"import", "%FILE"}) << 1 << QByteArray()
                                                << QStringLiteral("\"%FILE\" holds no bookmarks.") << Unchanged;
}

void TestTolvaneCli::commands()
{
    QFETCH(QByteArray, before);
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QByteArray, out);
    QFETCH(QString, err);
    QFETCH(QByteArray, after);

    if (!before.isNull())
        QVERIFY(writeAll(m_cli.fileName, before));
    arguments.replaceInStrings(QStringLiteral("%FILE"), m_cli.fileName);
    err.replace(QStringLiteral("%FILE"), m_cli.fileName);
    const CliRun result = run(withFile(arguments));
    QCOMPARE(result.status, status);
    QCOMPARE(QString::fromUtf8(result.err), err.isEmpty() ? QString() : QStringLiteral("tolvane: ") + err + u'\n');
    if (before.isNull()) {
        // The default links listed; the file is made by the first change.
        int row = 0;
        for (const DefaultLink &link : DefaultLinks) {
            out += record(row++, QByteArray(link.description.data(), qsizetype(link.description.size())) + '|'
                                     + QByteArray(link.url.data(), qsizetype(link.url.size())));
        }
    }
    QCOMPARE(result.out, out);
    if (before.isNull())
        QVERIFY(!QFileInfo::exists(m_cli.fileName));
    else
        QCOMPARE(readAll(m_cli.fileName), after == Unchanged ? before : after);
}

void TestTolvaneCli::opensThroughTheDesktopWithJumpsGuards_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QString>("err");
    QTest::addColumn<QString>("opened");

    QString javascript;
    UrlToOpen("javascript:alert(1)", &javascript);
    QTest::newRow("by index") << QStringList{QStringLiteral("open"), QStringLiteral("1")} << 0 << QByteArray()
                              << QString() << QStringLiteral("http://one.example/");
    QTest::newRow("by words") << QStringList{QStringLiteral("open"), QStringLiteral("TWO"), QStringLiteral("example")}
                              << 0 << QByteArray() << QString() << QStringLiteral("http://two.example/");
    QTest::newRow("several match: listed, none opened")
        << QStringList{QStringLiteral("open"), QStringLiteral("example")} << 1
        << record(1, "One|http://one.example/") + record(2, "Two|http://two.example/")
        << QStringLiteral("2 links match; nothing was opened. Name one by its index.") << QString();
    QTest::newRow("none matches") << QStringList{QStringLiteral("open"), QStringLiteral("three")} << 1 << QByteArray()
                                  << QStringLiteral("No link holds \"three\".") << QString();
    QTest::newRow("a javascript: link is refused as Jump refuses it")
        << QStringList{QStringLiteral("open"), QStringLiteral("3")} << 1 << QByteArray() << javascript << QString();
}

void TestTolvaneCli::opensThroughTheDesktopWithJumpsGuards()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QByteArray, out);
    QFETCH(QString, err);
    QFETCH(QString, opened);

    QVERIFY(writeAll(m_cli.fileName, TwoLinks + "Script|javascript:alert(1)\r\n"));
    const CliRun result = run(withFile(arguments));
    QCOMPARE(result.status, status);
    QCOMPARE(result.out, out);
    QCOMPARE(QString::fromUtf8(result.err), err.isEmpty() ? QString() : QStringLiteral("tolvane: ") + err + u'\n');
    if (opened.isEmpty()) {
        QTest::qWait(200);
        QVERIFY(!QFileInfo::exists(m_cli.openedLog));
    } else {
        QTRY_COMPARE(readAll(m_cli.openedLog), opened.toUtf8() + '\n');
    }
}

void TestTolvaneCli::anOpenerThatFailsIsSaidSo()
{
    QVERIFY(writeAll(m_cli.fileName, TwoLinks));
    m_cli.environment.insert(QStringLiteral("TOLVANE_TEST_OPEN_FAILS"), QStringLiteral("1"));
    const CliRun result = run(withFile({QStringLiteral("open"), QStringLiteral("2")}));
    QCOMPARE(result.status, 1);
    QCOMPARE(QString::fromUtf8(result.err),
             QStringLiteral("tolvane: \"http://two.example/\" could not be opened: no program on this computer is set "
                            "up to open such links, or the one that is failed.\nThe desktop said: xdg-open: no method "
                            "available\n"));
    QCOMPARE(readAll(m_cli.openedLog), QByteArray("http://two.example/\n"));
}

void TestTolvaneCli::helpListsEveryCommandAndTheExitStatus()
{
    const CliRun help = run({QStringLiteral("--help")});
    QCOMPARE(help.status, 0);
    QVERIFY(help.out.startsWith("Usage: tolvane [options] COMMAND [ARGUMENTS...]\n"));
    for (const char *command : {"list", "find", "add", "rm", "edit", "move", "open", "import", "export", "check"}) {
        QVERIFY2(help.out.contains("\n  " + QByteArray(command) + ' '), command);
        const CliRun own = run({QString::fromLatin1(command), QStringLiteral("--help")});
        QCOMPARE(own.status, 0);
        QVERIFY2(own.out.startsWith("Usage: tolvane " + QByteArray(command) + " [options]"), own.out.constData());
    }
    QVERIFY(help.out.contains("Exit status: 0 done; 1 nothing found, a refusal, or (check) a dead link;\n"
                              "2 bad usage, or a file that cannot be read or written."));
    const CliRun version = run({QStringLiteral("--version")});
    QCOMPARE(version.out, QByteArray("tolvane 1.0.0\n"));
}

void TestTolvaneCli::filesThatCannotBeReadAreNamed_data()
{
    QTest::addColumn<QString>("name"); // the links file's, in the test's folder
    QTest::addColumn<FileSetup>("setup");
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<QString>("err");
    const QString file = QStringLiteral("VdTolvane.dat");
    QTest::newRow("folder missing") << QStringLiteral("missing/VdTolvane.dat") << nothingThere()
                                    << QStringList{QStringLiteral("add"), QStringLiteral("http://x/"), QStringLiteral("X")}
                                    << QStringLiteral("Could not save the links file \"%1\": its folder \"%2\" does "
                                                      "not exist.");
    QTest::newRow("a folder in its place")
        << file << folderInItsPlace()
        << QStringList{QStringLiteral("add"), QStringLiteral("http://x/"), QStringLiteral("X")}
                                           << QStringLiteral("Could not read the links file \"%1\": it is a folder, "
                                                             "not a file.");
    QTest::newRow("bookmark file missing") << file << fileHolding(TwoLinks)
                                           << QStringList{QStringLiteral("import"), QStringLiteral("%B")}
                                           << QStringLiteral("Could not read the bookmark file \"%2\": there is no "
                                                             "such file.");
}

void TestTolvaneCli::filesThatCannotBeReadAreNamed()
{
    QFETCH(QString, name);
    QFETCH(FileSetup, setup);
    QFETCH(QStringList, command);
    QFETCH(QString, err);
    const QString fileName = m_cli.path(name);
    const QString other = m_cli.path(QStringLiteral("missing"));
    QVERIFY(setup(fileName));
    command.replaceInStrings(QStringLiteral("%B"), other);
    const CliRun result = run(QStringList{QStringLiteral("--file"), fileName} + command, 10000);
    QCOMPARE(result.status, 2);
    err.replace(QStringLiteral("%1"), fileName).replace(QStringLiteral("%2"), other);
    QCOMPARE(QString::fromUtf8(result.err), QStringLiteral("tolvane: ") + err + u'\n');
    QCOMPARE(result.out, QByteArray());
}

void TestTolvaneCli::listsAsJson()
{
    QVERIFY(writeAll(m_cli.fileName, withAnchor("Caf\xe9 \"q\"\t|http://x/?a=1&b=\\\r\n")));
    for (const QStringList &command : {QStringList{QStringLiteral("list"), QStringLiteral("--json")},
                                       QStringList{QStringLiteral("find"), QStringLiteral("caf"), QStringLiteral("--json")}}) {
        const CliRun result = run(withFile(command));
        QCOMPARE(result.status, 0);
        QJsonParseError error;
        const QJsonArray links = QJsonDocument::fromJson(result.out, &error).array();
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
        const QJsonObject cafe = links.last().toObject();
        QCOMPARE(cafe.value(QStringLiteral("index")).toInt(), 1);
        QCOMPARE(cafe.value(QStringLiteral("description")).toString(), QStringLiteral("Caf\u00e9 \"q\"\t"));
        QCOMPARE(cafe.value(QStringLiteral("url")).toString(), QStringLiteral("http://x/?a=1&b=\\"));
    }
    QCOMPARE(run(withFile({QStringLiteral("list"), QStringLiteral("--json")})).out.count('{'), 2);
    const CliRun none = run(withFile({QStringLiteral("find"), QStringLiteral("zzz"), QStringLiteral("--json")}));
    QCOMPARE(none.status, 1);
    QCOMPARE(QJsonDocument::fromJson(none.out).array().size(), 0);
}

void TestTolvaneCli::importsBrowserExports_data()
{
    QTest::addColumn<QString>("bookmarks");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("added");
    QTest::addColumn<QByteArray>("summary");
    QTest::newRow("Chromium, CR LF, bar folder, a URL already in the list")
        << dataFile("chromium.html") << QStringList{}
        << QByteArray("DuckDuckGo: qt|https://duckduckgo.com/?q=qt&ia=web\r\n"
                      "Search \"exact\" 'quoted'|https://www.google.com/search?q=%22exact%22&hl=en\r\n"
                      "Hacker News|https://news.ycombinator.com/\r\n")
        << QByteArray("Added 3, duplicates 2, skipped 1.\n");
    QTest::newRow("Firefox with folders, LF, bookmarklets, place: and about: skipped")
        << dataFile("firefox.html") << QStringList{QStringLiteral("--folders")}
        << QByteArray("Mozilla Firefox / Get Help|https://support.mozilla.org/products/firefox\r\n"
                      "Mozilla Firefox / About Us|https://www.mozilla.org/about/\r\n"
                      "C++20 & the \"library\" \xe2\x80\x94 cppreference|https://en.cppreference.com/w/cpp/20\r\n"
                      "Bookmarks Toolbar / Qt / QNetworkAccessManager \xc2\xa6 Qt Network 6|"
                      "https://doc.qt.io/qt-6/qnetworkaccessmanager.html\r\n"
                      "Bookmarks Toolbar / Qt / QCommandLineParser Class|https://doc.qt.io/qt-6/qcommandlineparser.html\r\n"
                      "Bookmarks Toolbar / Qt / Qt Wiki|https://wiki.qt.io/Main\r\n"
                      "Bookmarks Toolbar / libxml2 <HTML parser> '2.9'|https://gitlab.gnome.org/GNOME/libxml2\r\n"
                      "Other Bookmarks / Debian FTP|ftp://ftp.debian.org/debian/\r\n"
                      "Other Bookmarks / Local docs|file:///usr/share/doc/\r\n"
                      "Other Bookmarks / https://example.org/empty-title|https://example.org/empty-title\r\n")
        << QByteArray("Added 10, duplicates 1, skipped 4.\n");
    QTest::newRow("notes, an unclosed last folder, a title over two lines")
        << dataFile("dd-notes-unclosed.html") << QStringList{QStringLiteral("--folders")}
        << QByteArray("Reading / LWN.net|https://lwn.net/\r\n"
                      "Reading / Kernel docs|https://www.kernel.org/doc/html/latest/\r\n"
                      "Reading / Papers / PL papers|https://arxiv.org/list/cs.PL/recent\r\n"
                      "OpenBSD FAQ|https://www.openbsd.org/faq/\r\n"
                      "Tools / GNU make manual|https://www.gnu.org/software/make/manual/\r\n"
                      "Tools / CMake\xc2\xb6 Reference Documentation|https://cmake.org/cmake/help/latest/\r\n")
        << QByteArray("Added 6, duplicates 0, skipped 0.\n");
}

void TestTolvaneCli::importsBrowserExports()
{
    QFETCH(QString, bookmarks);
    QFETCH(QStringList, options);
    QFETCH(QByteArray, added);
    QFETCH(QByteArray, summary);
    const QByteArray before = withAnchor("Debian|https://www.debian.org/\r\n");
    QVERIFY(writeAll(m_cli.fileName, before));
    const CliRun result = run(withFile(QStringList{QStringLiteral("import"), bookmarks} + options));
    QCOMPARE(result.err, QByteArray());
    QCOMPARE(result.status, 0);
    QCOMPARE(result.out, summary);
    // What was there stays; the new ones follow in the bookmark file's order.
    QCOMPARE(readAll(m_cli.fileName), before + added);
}

void TestTolvaneCli::dryRunWritesNothing()
{
    QVERIFY(writeAll(m_cli.fileName, TwoLinks));
    struct stat before {};
    QCOMPARE(::stat(QFile::encodeName(m_cli.fileName).constData(), &before), 0);
    const CliRun result = run(withFile({QStringLiteral("import"), dataFile("chromium.html"), QStringLiteral("--dry-run")}));
    QCOMPARE(result.status, 0);
    QCOMPARE(result.out, QByteArray("add\tDebian -- The Universal Operating System\thttps://www.debian.org/\n"
                                    "add\tDuckDuckGo: qt\thttps://duckduckgo.com/?q=qt&ia=web\n"
                                    "add\tSearch \"exact\" 'quoted'\thttps://www.google.com/search?q=%22exact%22&hl=en\n"
                                    "add\tHacker News\thttps://news.ycombinator.com/\n"
                                    "duplicate\tDebian again (other bookmarks)\thttps://www.debian.org/\t"
                                    "already earlier in the bookmark file\n"
                                    "skip\tSettings\tchrome://settings/\tnot an http, https, ftp or file link\n"
                                    "Dry run, nothing written: Added 4, duplicates 1, skipped 1.\n"));
    struct stat after {};
    QCOMPARE(::stat(QFile::encodeName(m_cli.fileName).constData(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    QCOMPARE(readAll(m_cli.fileName), TwoLinks);
}

void TestTolvaneCli::exportThenImportGivesTheSameLinks()
{
    const QByteArray links = withAnchor("Q&A <b>\"bold\"</b> it's &amp;|http://x/?a=1&copy=2&q=\"x\"\r\n"
                                        "Caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x98\x80|https://example.org/caf%C3%A9\r\n"
                                        "Files|file:///usr/share/doc/\r\n"
                                        "Old FTP|ftp://ftp.example.org/pub/\r\n");
    QVERIFY(writeAll(m_cli.fileName, links));
    const QString html = m_cli.path(QStringLiteral("bookmarks.html"));
    const CliRun exported = run(withFile({QStringLiteral("export"), html}));
    QCOMPARE(exported.status, 0);
    QCOMPARE(exported.out, "5 links written to \"" + html.toUtf8() + "\".\n");
    const CliRun toStdout = run(withFile({QStringLiteral("export")}));
    QCOMPARE(toStdout.out, readAll(html));
    QVERIFY(toStdout.out.startsWith("<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"));

    // Into an empty list.
    const QString empty = m_cli.path(QStringLiteral("empty.dat"));
    QVERIFY(writeAll(empty, QByteArray()));
    const CliRun imported = run({QStringLiteral("--file"), empty, QStringLiteral("import"), html});
    QCOMPARE(imported.status, 0);
    QCOMPARE(imported.out, QByteArray("Added 5, duplicates 0, skipped 0.\n"));
    QCOMPARE(readAll(empty), links);
}

void TestTolvaneCli::checksLinksAgainstALocalServer()
{
    using Route = LocalHttpServer::Route;
    LocalHttpServer server;
    QVERIFY(server.listen());
    server.route("/ok", Route{200, {}, 0, false, 0});
    server.route("/gone", Route{404, {}, 0, false, 0});
    server.route("/removed", Route{410, {}, 0, false, 0});
    server.route("/old", Route{301, "/older", 0, false, 0});
    server.route("/older", Route{308, "/ok", 0, false, 0});
    server.route("/loop", Route{301, "/loop2", 0, false, 0});
    server.route("/loop2", Route{302, "/loop", 0, false, 0});
    server.route("/silent", Route{200, {}, 0, true, 0});
    server.route("/nohead", Route{200, {}, 405, false, 0});
    const auto url = [&](const char *path) { return server.url(QString::fromLatin1(path)).toUtf8(); };
    QVERIFY(writeAll(m_cli.fileName, withAnchor("Fine|" + url("/ok") + "\r\nGone|" + url("/gone") + "\r\nRemoved|"
                                            + url("/removed") + "\r\nMoved|" + url("/old") + "\r\nLoop|" + url("/loop")
                                            + "\r\nSilent|" + url("/silent") + "\r\nNo HEAD|" + url("/nohead")
                                            + "\r\nFTP|ftp://ftp.example.org/\r\n")));
    const QByteArray before = readAll(m_cli.fileName);

    const CliRun result = runServing(withFile({QStringLiteral("check"), QStringLiteral("1"), QStringLiteral("2"),
                                            QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5"),
                                            QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8"),
                                            QStringLiteral("--timeout"), QStringLiteral("1")}));
    QCOMPARE(result.status, 1);
    QCOMPARE(result.err, QByteArray()); // no progress in a pipe
    QCOMPARE(result.out, "1\tok\t" + url("/ok") + "\t200\n"
                         "2\tgone\t" + url("/gone") + "\tHTTP 404\n"
                         "3\tgone\t" + url("/removed") + "\tHTTP 410\n"
                         "4\tmoved\t" + url("/old") + '\t' + url("/ok") + "\n"
                         "5\terror\t" + url("/loop") + "\tredirect loop\n"
                         "6\terror\t" + url("/silent") + "\ttimeout\n"
                         "7\tok\t" + url("/nohead") + "\t200\n"
                         "8\tskipped\tftp://ftp.example.org/\tnot an http or https link\n");
    QCOMPARE(readAll(m_cli.fileName), before);

    const CliRun fine = runServing(withFile({QStringLiteral("check"), QStringLiteral("1"), QStringLiteral("4"),
                                          QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("--json")}));
    QCOMPARE(fine.status, 0);
    const QJsonArray checks = QJsonDocument::fromJson(fine.out).array();
    QCOMPARE(checks.size(), 4);
    QCOMPARE(checks.at(1).toObject(), (QJsonObject{{QStringLiteral("index"), 4},
                                                   {QStringLiteral("url"), QString::fromUtf8(url("/old"))},
                                                   {QStringLiteral("state"), QStringLiteral("moved")},
                                                   {QStringLiteral("status"), 200},
                                                   {QStringLiteral("moved_to"), QString::fromUtf8(url("/ok"))}}));
    QCOMPARE(checks.at(3).toObject().value(QStringLiteral("state")).toString(), QStringLiteral("skipped"));

    const CliRun usage = run(withFile({QStringLiteral("check"), QStringLiteral("--jobs"), QStringLiteral("0")}));
    QCOMPARE(usage.status, 2);
    QCOMPARE(usage.err, QByteArray("tolvane: --jobs takes a whole number from 1 up.\n"));
}

void TestTolvaneCli::checkFixesPermanentRedirects()
{
    using Route = LocalHttpServer::Route;
    LocalHttpServer server;
    QVERIFY(server.listen());
    server.route("/new", Route{200, {}, 0, false, 0});
    server.route("/old", Route{301, "/new", 0, false, 0});
    server.route("/today", Route{302, "/new", 0, false, 0});
    const QByteArray old = server.url(QStringLiteral("/old")).toUtf8();
    const QByteArray today = server.url(QStringLiteral("/today")).toUtf8();
    QVERIFY(writeAll(m_cli.fileName, withAnchor("Moved|" + old + "\r\nToday|" + today + "\r\n")));
    const CliRun result = runServing(withFile({QStringLiteral("check"), QStringLiteral("1"), QStringLiteral("2"),
                                            QStringLiteral("--fix-redirects")}));
    QCOMPARE(result.status, 0);
    QCOMPARE(result.err, QByteArray("tolvane: 1 moved links now point where they moved.\n"));
    // Only the permanent one: the temporary redirect may lead elsewhere tomorrow.
    QCOMPARE(readAll(m_cli.fileName),
             withAnchor("Moved|" + server.url(QStringLiteral("/new")).toUtf8() + "\r\nToday|" + today + "\r\n"));
}

void TestTolvaneCli::usesTheUsersFileByDefault()
{
    // The team list an administrator provides starts the user's file.
    const QString team = m_cli.path(QStringLiteral("config/tolvane/VdTolvane.dat"));
    QVERIFY(QDir().mkpath(QFileInfo(team).path()));
    QVERIFY(writeAll(team, withAnchor("Team|http://team.example/\r\n")));
    const CliRun listed = run({QStringLiteral("list")});
    QCOMPARE(listed.status, 0);
    QCOMPARE(listed.out, record(0, anchor()) + record(1, "Team|http://team.example/"));
    // Read, not made: the first change makes it.
    const QString users = m_cli.path(QStringLiteral("data/tolvane/VdTolvane.dat"));
    QVERIFY(!QFileInfo::exists(QFileInfo(users).path()));

    QCOMPARE(run({QStringLiteral("add"), QStringLiteral("http://mine.example/"), QStringLiteral("Mine")}).status, 0);
    QCOMPARE(readAll(users), withAnchor("Team|http://team.example/\r\nMine|http://mine.example/\r\n"));
    QCOMPARE(readAll(team), withAnchor("Team|http://team.example/\r\n"));
}

void TestTolvaneCli::bashCompletesCommandsOptionsAndFiles_data()
{
    QTest::addColumn<QStringList>("words"); // the last is the one completed
    QTest::addColumn<QStringList>("offered");
    const auto words = [](const char *line) { return QString::fromLatin1(line).split(u' '); };
    QTest::newRow("commands") << words("tolvane ex") << QStringList{QStringLiteral("export")};
    QTest::newRow("every command") << words("tolvane ")
                                   << words("list find add rm edit move open import export check merge conflicts");
    QTest::newRow("a command after --file") << words("tolvane --file x.dat ch") << QStringList{QStringLiteral("check")};
    QTest::newRow("the command's own options") << words("tolvane check --f")
                                               << words("--file --fix-redirects");
    QTest::newRow("check's icons") << words("tolvane check --i") << QStringList{QStringLiteral("--icons")};
    QTest::newRow("add's") << words("tolvane add http://x/ --a") << words("--after --allow-duplicate");
    QTest::newRow("conflicts'") << words("tolvane conflicts --m") << words("--merge");
    QTest::newRow("files to import") << words("tolvane import bookmarks/fire")
                                     << QStringList{QStringLiteral("bookmarks/firefox.html")};
}

void TestTolvaneCli::bashCompletesCommandsOptionsAndFiles()
{
    QFETCH(QStringList, words);
    QFETCH(QStringList, offered);
    QProcess bash;
    bash.setWorkingDirectory(QStringLiteral(TOLVANE_TEST_DATA));
    bash.start(QStringLiteral("bash"),
               QStringList{QStringLiteral("-c"),
                           QStringLiteral("source \"$0\" && COMP_WORDS=(\"$@\") && COMP_CWORD=$(($# - 1)) && _tolvane "
                                          "&& printf '%s\\n' \"${COMPREPLY[@]}\""),
                           QStringLiteral(TOLVANE_COMPLETION)}
                   + words);
    QVERIFY(bash.waitForFinished(10000));
    QCOMPARE(bash.readAllStandardError(), QByteArray());
    QCOMPARE(QString::fromUtf8(bash.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts), offered);
}

QTEST_GUILESS_MAIN(TestTolvaneCli)
#include "tst_tolvanecli.moc"
