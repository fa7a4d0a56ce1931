// tolvane import, the real binary on bookmark files made to hurt: every link
// of a hostile file read as a browser would, or the file refused by name;
// folders ten thousand deep read in full with short paths; the bookmarks
// from stdin as "-"; and a list the store could not read back never written.
#include "bookmarkhtml.h"
#include "linkfiles.h"
#include "safefileread.h"
#include "tolvanecli.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

namespace {

// The links file each test starts from: the anchor and one link, Old. Links an import adds must
// appear appended after it, and a refused run must leave it byte for byte.
const QByteArray Before = anchor() + "\r\nOld|http://old.example/\r\n";

// A literal's bytes, NULs included.
template<size_t Size>
QByteArray bytes(const char (&literal)[Size])
{
    // Size counts the literal's terminating NUL, so Size - 1 keeps every embedded NUL but not the
    // terminator. For example, bytes("a\0b") has Size 4 and gives 3 bytes, where a QByteArray
    // built from a char pointer would stop after the a.
    return QByteArray(literal, qsizetype(Size - 1));
}

// `levels` folders one in another, a link in each, as a browser would
// never write them: no list is closed.
QByteArray nestedFolders(int levels)
{
    // Each level opens a folder and its list and puts link Ln inside. With levels 3, link L2 sits
    // in F0 / F1 / F2, and the file ends with every list still open.
    QByteArray html = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n";
    for (int level = 0; level < levels; ++level) {
        const QByteArray n = QByteArray::number(level);
        html += "<DT><H3>F" + n + "</H3>\n<DL><p>\n<DT><A HREF=\"http://x/" + n + "\">L" + n + "</A>\n";
    }
    return html;
}

// Splitting at \n leaves an empty last piece after the final newline, which is dropped. Each line
// keeps the \r of its CRLF.
QList<QByteArray> linesOf(const QByteArray &file)
{
    QList<QByteArray> lines = file.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

class TestCliImport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void hostileFilesAreReadWhole_data();
    void hostileFilesAreReadWhole();
    void deepFoldersAreReadInFull_data();
    void deepFoldersAreReadInFull();
    void readsTheBookmarksFromStdin_data();
    void readsTheBookmarksFromStdin();
    void endlessStdinIsRefused();
    void aReadErrorIsNamed();
    void aFileCutShortAddsNothing_data();
    void aFileCutShortAddsNothing();
    void aListTooBigToReadBackIsNeverWritten();

private:
    // Supplies the command's environment, the links file's name and a folder for each test's own
    // files. It is set up anew before every test function.
    TolvaneCli m_cli;
};

void TestCliImport::init()
{
    QVERIFY(m_cli.setUp());
    // Written after setUp, so every test function begins with Before whatever the last one wrote.
    QVERIFY(writeAll(m_cli.fileName, Before));
}

void TestCliImport::hostileFilesAreReadWhole_data()
{
    // Each row gives the bookmark file, the bytes import should append to Before, and the one
    // summary line on stdout.
    QTest::addColumn<QByteArray>("html");
    QTest::addColumn<QByteArray>("added");
    QTest::addColumn<QByteArray>("summary");
    // A damaged address is left out and counted; the links after it come in.
    QTest::newRow("a NUL inside an HREF")
        << bytes("<DL><p><DT><A HREF=\"http://a.example/x\0y\">A</A><DT><A HREF=\"http://b.example/\">B</A></DL>")
        << QByteArray("B|http://b.example/\r\n") << QByteArray("Added 1, duplicates 0, skipped 1.\n");
    // Titles are read by the charset the file declares. The expected bytes are their UTF-8, with
    // the byte that stands for no character replaced, and both links kept.
    QTest::newRow("windows-1252: 0x81 in a title, links after it")
        << QByteArray("<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=windows-1252\">\n<DL><p>"
                      "<DT><A HREF=\"http://a.example/\">Caf\xe9\x81</A><DT><A HREF=\"http://b.example/\">\x93"
                      "B\x94</A></DL>")
        << QByteArray("Caf\xc3\xa9\xef\xbf\xbd|http://a.example/\r\n\xe2\x80\x9c" "B\xe2\x80\x9d|http://b.example/\r\n")
        << QByteArray("Added 2, duplicates 0, skipped 0.\n");
    // The declared charset is one the bytes do not follow. The bad sequence is replaced and
    // reading goes on, so the second link still comes in.
    QTest::newRow("Shift_JIS that is not: U+FFFD, the rest of the file")
        << QByteArray("<meta charset=\"Shift_JIS\">\n<DL><p><DT><A HREF=\"http://a.example/\">\x93\xfa\x81\x20"
                      "\x96\x7b</A>\n<DT><A HREF=\"http://b.example/\">\x82\xa0</A></DL>")
        << QByteArray("\xe6\x97\xa5\xef\xbf\xbd \xe6\x9c\xac|http://a.example/\r\n\xe3\x81\x82|http://b.example/\r\n")
        << QByteArray("Added 2, duplicates 0, skipped 0.\n");
    // A reference to no character inside an address skips that link and counts it as skipped. The
    // next link still comes in.
    QTest::newRow("references to no character in a title and an HREF")
        << QByteArray("<DL><p><DT><A HREF=\"http://a.example/&#0;z\">a&#x110000;b&#xD800;c</A>"
                      "<DT><A HREF=\"http://b.example/\">B</A></DL>")
        << QByteArray("B|http://b.example/\r\n") << QByteArray("Added 1, duplicates 0, skipped 1.\n");
    // The same references in a title only replace each one, so the link is kept and nothing is
    // skipped.
    QTest::newRow("references to no character in a title")
        << QByteArray("<DL><p><DT><A HREF=\"http://a.example/\">a&#x110000;b&#xD800;c&#0;</A>"
                      "<DT><A HREF=\"http://b.example/\">B</A></DL>")
        << QByteArray("a\xef\xbf\xbd" "b\xef\xbf\xbd" "c\xef\xbf\xbd|http://a.example/\r\nB|http://b.example/\r\n")
        << QByteArray("Added 2, duplicates 0, skipped 0.\n");
    // A byte that is not valid in the declared UTF-8 is replaced inside the title. It is not a
    // reason to drop the link.
    QTest::newRow("UTF-8 declared, a byte that is not")
        << QByteArray("<meta charset=\"UTF-8\"><DL><p><DT><A HREF=\"http://a.example/\">na\xefve</A>"
                      "<DT><A HREF=\"http://b.example/\">B</A></DL>")
        << QByteArray("na\xef\xbf\xbdve|http://a.example/\r\nB|http://b.example/\r\n")
        << QByteArray("Added 2, duplicates 0, skipped 0.\n");
}

void TestCliImport::hostileFilesAreReadWhole()
{
    QFETCH(QByteArray, html);
    QFETCH(QByteArray, added);
    QFETCH(QByteArray, summary);
    const QString bookmarks = m_cli.path(QStringLiteral("bookmarks.html"));
    QVERIFY(writeAll(bookmarks, html));
    const CliRun result = m_cli.run(m_cli.withFile({QStringLiteral("import"), bookmarks}));
    // No parser's own lines: nothing but the summary.
    QCOMPARE(result.err, QByteArray());
    QCOMPARE(result.status, 0);
    QCOMPARE(result.out, summary);
    // The links file keeps Before as it was, with the new lines after it.
    QCOMPARE(readAll(m_cli.fileName), Before + added);
}

void TestCliImport::deepFoldersAreReadInFull_data()
{
    QTest::addColumn<int>("levels");
    QTest::addColumn<bool>("folders");
    QTest::addColumn<QByteArray>("deepest"); // the last line
    QByteArray path = "\xe2\x80\xa6";
    // Thirteen names, F19987 to F19999. With --folders, the deepest link's description keeps only
    // the last folders of its path behind a leading marker, not all 20,000.
    for (int level = 19987; level < 20000; ++level)
        path += " / F" + QByteArray::number(level);
    QTest::newRow("20,000 levels, folders in the descriptions") << 20000 << true
                                                                << path + " / L19999|http://x/19999";
    QTest::newRow("20,000 levels, folders dropped") << 20000 << false << QByteArray("L19999|http://x/19999");
}

void TestCliImport::deepFoldersAreReadInFull()
{
    QFETCH(int, levels);
    QFETCH(bool, folders);
    QFETCH(QByteArray, deepest);
    const QString bookmarks = m_cli.path(QStringLiteral("deep.html"));
    QVERIFY(writeAll(bookmarks, nestedFolders(levels)));
    QStringList arguments{QStringLiteral("import"), bookmarks};
    if (folders)
        arguments.append(QStringLiteral("--folders"));
    // A 120 s bound for reading and writing 20,000 nested links.
    const CliRun result = m_cli.run(m_cli.withFile(arguments), {}, 120000);
    QCOMPARE(result.err, QByteArray());
    QCOMPARE(result.status, 0);
    // One link per level, none duplicate or skipped: for 20,000 levels, "Added 20000, duplicates
    // 0, skipped 0."
    QCOMPARE(result.out, QByteArray("Added %1, duplicates 0, skipped 0.\n").replace("%1", QByteArray::number(levels)));
    const QList<QByteArray> lines = linesOf(readAll(m_cli.fileName));
    // The anchor and Old, then one line per level: 20,002 lines for 20,000 levels.
    QCOMPARE(lines.size(), 2 + levels);
    // linesOf keeps each line's \r, so the expected last line gets one too.
    QCOMPARE(lines.last(), deepest + '\r');
    // However deep, no line is longer than the path's limit allows.
    for (const QByteArray &line : lines)
        QVERIFY2(line.size() < 3 * MaxBookmarkFolderPath + 40, line.left(80).constData());
}

void TestCliImport::readsTheBookmarksFromStdin_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");
    QTest::addColumn<QByteArray>("after");
    // A folder holding one new link, then a link to old.example, which Before already holds as
    // entry 1. So one link is added and one is a duplicate.
    const QByteArray windows1252 = "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=windows-1252\">\n"
                                   "<DL><p><DT><H3>Caf\xe9</H3><DL><p><DT><A HREF=\"http://a.example/\">\x93" "A\x94</A>"
                                   "</DL><DT><A HREF=\"http://old.example/\">Old again</A></DL>\n";
    // With --folders, the folder's name goes before the title, separated by " / ".
    QTest::newRow("a file's bytes, its charset found as in a file")
        << QStringList{QStringLiteral("--folders")} << windows1252 << 0
        << QByteArray("Added 1, duplicates 1, skipped 0.\n") << QByteArray()
        << Before + "Caf\xc3\xa9 / \xe2\x80\x9c" "A\xe2\x80\x9d|http://a.example/\r\n";
    // A dry run prints each decision as a tab-separated record, the duplicate naming the entry it
    // matches. The file is left as Before.
    QTest::newRow("a dry run") << QStringList{QStringLiteral("--dry-run")} << windows1252 << 0
                               << QByteArray("add\t\xe2\x80\x9c" "A\xe2\x80\x9d\thttp://a.example/\n"
                                             "duplicate\tOld again\thttp://old.example/\t"
                                             "already in the list as entry 1, \"Old\"\n"
                                             "Dry run, nothing written: Added 1, duplicates 1, skipped 0.\n")
                               << QByteArray() << Before;
    // Empty input is an error with status 1, and the file is untouched.
    QTest::newRow("nothing on stdin") << QStringList{} << QByteArray() << 1 << QByteArray()
                                      << QByteArray("tolvane: Standard input holds no bookmarks.\n") << Before;
}

void TestCliImport::readsTheBookmarksFromStdin()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArray, input);
    QFETCH(int, status);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    QFETCH(QByteArray, after);
    // Through a pipe, which cannot be read twice.
    const CliRun result = m_cli.run(m_cli.withFile(QStringList{QStringLiteral("import"), QStringLiteral("-")} + options),
                                    input);
    QCOMPARE(result.err, err);
    QCOMPARE(result.status, status);
    QCOMPARE(result.out, out);
    QCOMPARE(readAll(m_cli.fileName), after);
}

// /dev/zero never ends, so the command has to stop on its own once the input passes
// MaxLinkFileSize, exiting with 2 within 120 s.
void TestCliImport::endlessStdinIsRefused()
{
    QProcess process;
    process.setProcessEnvironment(m_cli.environment);
    process.setStandardInputFile(QStringLiteral("/dev/zero"));
    process.start(TolvaneCli::program(), m_cli.withFile({QStringLiteral("import"), QStringLiteral("-")}));
    QVERIFY(process.waitForFinished(120000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 2);
    // The limit in the message is MaxLinkFileSize in whole MiB.
    QCOMPARE(QString::fromUtf8(process.readAllStandardError()),
             QStringLiteral("tolvane: Could not read the bookmarks from standard input: it is more than the %1 MiB a "
                            "bookmark file may have.\n")
                 .arg(MaxLinkFileSize / (1024 * 1024)));
    // Refused input changes nothing in the links file.
    QCOMPARE(readAll(m_cli.fileName), Before);
}

void TestCliImport::aReadErrorIsNamed()
{
    // A regular file by its mode, whose first page no read can reach.
    const QString unreadable = QStringLiteral("/proc/self/mem");
    const CliRun result = m_cli.run(m_cli.withFile({QStringLiteral("import"), unreadable}));
    // Status 2. The message names the file and gives the system's text for EIO; nothing goes to
    // stdout and Before is untouched.
    QCOMPARE(result.status, 2);
    QCOMPARE(QString::fromUtf8(result.err), QStringLiteral("tolvane: Could not read the bookmark file \"%1\": %2.\n")
                                                .arg(unreadable, QString::fromLocal8Bit(std::strerror(EIO))));
    QCOMPARE(result.out, QByteArray());
    QCOMPARE(readAll(m_cli.fileName), Before);
}

void TestCliImport::aFileCutShortAddsNothing_data()
{
    // A browser's export cut by a full disk: where it ends.
    QTest::addColumn<QByteArray>("cutAfter");
    QTest::addColumn<QByteArray>("added"); // empty: refused
    // Cut inside an address or inside a tag's name, the file is refused with status 2 and nothing
    // is added.
    QTest::newRow("inside an address") << QByteArray("<A HREF=\"https://news.ycomb") << QByteArray();
    QTest::newRow("inside a tag's name") << QByteArray("<DT><A HREF=\"https://news.ycombinator.com/\" ADD_D")
                                         << QByteArray();
    // Whole addresses up to the cut: each of them is a link as the browser
    // had it, a title cut short too, as a browser shows it.
    QTest::newRow("after a whole entry") << QByteArray("Hacker News</A>")
                                         << QByteArray("Hacker News|https://news.ycombinator.com/");
    QTest::newRow("inside a title") << QByteArray("\">Hacker Ne") << QByteArray("Hacker Ne|https://news.ycombinator.com/");
}

void TestCliImport::aFileCutShortAddsNothing()
{
    QFETCH(QByteArray, cutAfter);
    QFETCH(QByteArray, added);
    // indexOf finds the first place the marker occurs in the test export. The copy written below
    // ends right after the marker's last byte.
    const QByteArray whole = readAll(QStringLiteral(TOLVANE_TEST_DATA "/bookmarks/chromium.html"));
    const qsizetype cut = whole.indexOf(cutAfter);
    // indexOf gives -1 when the marker is missing, so this fails the test rather than cutting at a
    // wrong place.
    QVERIFY(cut > 0);
    const QString bookmarks = m_cli.path(QStringLiteral("cut.html"));
    QVERIFY(writeAll(bookmarks, whole.left(cut + cutAfter.size())));
    const CliRun result = m_cli.run(m_cli.withFile({QStringLiteral("import"), bookmarks}));
    // An empty expectation means a refusal, checked by status, message and an untouched file.
    // Otherwise the expected line must appear somewhere in the file.
    if (added.isEmpty()) {
        QCOMPARE(result.status, 2);
        QVERIFY2(result.err.contains("ends inside a tag"), result.err);
        QCOMPARE(readAll(m_cli.fileName), Before);
    } else {
        QVERIFY2(result.status == 0, result.err);
        QVERIFY(readAll(m_cli.fileName).contains(added));
    }
}

void TestCliImport::aListTooBigToReadBackIsNeverWritten()
{
    // 100 bytes short of the most the reader takes; one link more is over.
    {
        QByteArray content = Before + "Big|http://big.example/";
        // The fill makes the file exactly MaxLinkFileSize - 100 bytes. With s bytes so far, the
        // total is s + (MaxLinkFileSize - s - 102) + 2 for the CRLF.
        content += QByteArray(qsizetype(MaxLinkFileSize) - content.size() - 102, 'a') + "\r\n";
        QVERIFY(writeAll(m_cli.fileName, content));
    }
    // Inode, size and modification time are taken before the run. A file written anew, or replaced
    // by a rename, would differ in one of them.
    struct stat before {};
    QCOMPARE(::stat(QFile::encodeName(m_cli.fileName).constData(), &before), 0);
    const QString bookmarks = m_cli.path(QStringLiteral("bookmarks.html"));
    // The new line's address alone carries over 100 bytes, so it cannot fit in the 100 bytes left.
    QVERIFY(writeAll(bookmarks, "<DL><p><DT><A HREF=\"http://new.example/" + QByteArray(100, 'n') + "\">New</A></DL>"));

    const CliRun result = m_cli.run(m_cli.withFile({QStringLiteral("import"), bookmarks}), {}, 120000);
    // Refused with status 2. The message gives the size the file would have had and the limit.
    QCOMPARE(result.status, 2);
    QCOMPARE(QString::fromUtf8(result.err),
             QStringLiteral("tolvane: Could not save the links file \"%1\": it would be 257 MiB, more than the 256 MiB "
                            "a links file may have, and could not be read again.\n")
                 .arg(m_cli.fileName));
    QCOMPARE(result.out, QByteArray());
    struct stat after {};
    QCOMPARE(::stat(QFile::encodeName(m_cli.fileName).constData(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_size, before.st_size);
    QCOMPARE(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    // No file matching *tolvane-save* is left in the links file's folder, hidden ones included.
    QCOMPARE(QDir(QFileInfo(m_cli.fileName).path()).entryList({QStringLiteral("*tolvane-save*")}, QDir::Files | QDir::Hidden),
             QStringList());
}

// No GUI is needed: the tests only start the command and read files.
QTEST_GUILESS_MAIN(TestCliImport)
#include "tst_cliimport.moc"
