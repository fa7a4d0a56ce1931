// What the terminal command prints and writes, through the real binary:
// text from a file or an argument never drives the terminal or breaks a
// record, every failed write is said with its reason and exit status 2, a
// reader that closed the pipe ends the output quietly, and an export
// replaces a regular file whole or not at all and nothing else.
#include "filesetups.h"
#include "linkfiles.h"
#include "tolvanecli.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <functional>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// How a control character is shown in text output.
const QByteArray Shown = QByteArrayLiteral("\xef\xbf\xbd");

// Puts the anchor line and a CRLF before `rest`, so every links file these tests write starts with
// the anchor. The lines of `rest` then get numbers from 1, as in ClearRecord's leading "1\t".
QByteArray withAnchor(const QByteArray &rest)
{
    return anchor() + "\r\n" + rest;
}

// The anchor as list prints it: entry 0, its '|' separators turned into tabs, and a single newline
// where the file has CRLF.
QByteArray anchorRecord()
{
    return "0\t" + anchor().replace('|', '\t') + '\n';
}

// Each line carries a different way to reach the terminal; the last holds
// characters beside the C1 range that are text.
const QByteArray Controls = withAnchor("Clear\x1b[2J screen|http://clear.example/\r\n"
                                       "Title\x1b]0;owned\x07 set|http://title.example/\r\n"
                                       "C1 \xc2\x9b" "31m red \xc2\x85 next|http://c1.example/\xc2\x9d\r\n"
                                       "Tab\there, DEL\x7f, BS\x08|http://tab.example/\r\n"
                                       "Kept: \xc2\xa0\xc2\xa9 caf\xc3\xa9|http://kept.example/\r\n");
// Expected text records, numbered in the order of the Controls lines. Only the control byte itself
// turns into Shown. The rest of an escape sequence, such as "[2J" after ESC, stays as plain text.
const QByteArray ClearRecord = "1\tClear" + Shown + "[2J screen\thttp://clear.example/\n";
const QByteArray TitleRecord = "2\tTitle" + Shown + "]0;owned" + Shown + " set\thttp://title.example/\n";
// Controls in a URL are shown the same way as in a description: the control after "c1.example/"
// ends the record as Shown.
const QByteArray C1Record = "3\tC1 " + Shown + "31m red " + Shown + " next\thttp://c1.example/" + Shown + '\n';
// The tab in "Tab\there" comes out as a plain space, not Shown, because a tab separates the fields
// of a record. DEL and BS still show as Shown.
const QByteArray TabRecord = "4\tTab here, DEL" + Shown + ", BS" + Shown + "\thttp://tab.example/\n";
// These bytes pass through unchanged. Checking them guards against a filter that treats every byte
// above 0x7f near the C1 range as a control.
const QByteArray KeptRecord = "5\tKept: \xc2\xa0\xc2\xa9 caf\xc3\xa9\thttp://kept.example/\n";

// Many links, so that the output is far larger than a pipe holds.
QByteArray manyLinks()
{
    // At about 40 bytes a line, 20000 lines make output of several hundred kilobytes. That is far
    // more than the 16-block file limit or a single pipe read can take. Every description holds
    // "link", so "find link" matches them all.
    QByteArray links = anchor() + "\r\n";
    for (int i = 0; i < 20000; ++i)
        links += "Link number " + QByteArray::number(i) + "|http://example.org/" + QByteArray::number(i) + "\r\n";
    return links;
}

// Converts each argument as UTF-8, so rows can put raw bytes such as ESC or a C1 control into an
// argument.
QStringList strings(std::initializer_list<const char *> list)
{
    QStringList arguments;
    for (const char *argument : list)
        arguments.append(QString::fromUtf8(argument));
    return arguments;
}

// TOLVANE_TEST_DATA is a string literal joined to the path at compile time, so it must be set when
// building.
QString bookmarkData(const char *name)
{
    return QStringLiteral(TOLVANE_TEST_DATA "/bookmarks/") + QString::fromLatin1(name);
}

// The effective uid decides this, since the device-node row depends on the privilege to call
// mknod.
bool isRoot()
{
    return ::geteuid() == 0;
}

// Returns the full st_mode, type bits included, or 0 when the name does not exist or stat fails.
// With followLinks false, lstat reports a symbolic link itself. That lets the export test tell
// whether a link was replaced by a file.
mode_t modeOf(const QString &fileName, bool followLinks = true)
{
    struct stat status {};
    const QByteArray path = QFile::encodeName(fileName);
    if ((followLinks ? ::stat(path.constData(), &status) : ::lstat(path.constData(), &status)) != 0)
        return 0;
    return status.st_mode;
}

// Makes what an export is pointed at in the command's folder: `target` is
// the name the command is given and `written` where the bytes land, both a
// new file's name to begin with.
using ExportTarget = std::function<bool(const TolvaneCli &cli, QString *target, QString *written)>;

// `setup` at the name the export is given.
ExportTarget targetMadeBy(const FileSetup &setup)
{
    // Runs `setup` on the target name and leaves `written` equal to it, so the export is expected
    // at the name it was given.
    return [setup](const TolvaneCli &, QString *target, QString *) { return setup(*target); };
}

// Sets the mode with chmod after writing, so the file's mode is `mode` exactly and not whatever
// the umask left. Returns false if either step fails.
FileSetup fileWithMode(const QByteArray &bytes, mode_t mode)
{
    return [bytes, mode](const QString &fileName) {
        return writeAll(fileName, bytes) && ::chmod(QFile::encodeName(fileName).constData(), mode) == 0;
    };
}

// mkpath also makes any missing parents. It returns true when the folder already exists.
FileSetup emptyFolder()
{
    return [](const QString &fileName) { return QDir().mkpath(fileName); };
}

// /dev/full's kind of node.
FileSetup deviceNode()
{
    // Making a character device takes privilege, so the row using this is marked needsRoot and is
    // skipped for other users.
    return [](const QString &fileName) {
        return ::mknod(QFile::encodeName(fileName).constData(), S_IFCHR | 0600, makedev(1, 7)) == 0;
    };
}

// A symbolic link to a file of `bytes` beside it, which the bytes replace.
ExportTarget symlinkToFileHolding(const QByteArray &bytes)
{
    // The real file is "real.html" in the test's folder, and `written` is pointed at it. The
    // export must write through the link into it, while the link at `target` keeps its own lstat
    // mode.
    return [bytes](const TolvaneCli &cli, QString *target, QString *written) {
        *written = cli.path(QStringLiteral("real.html"));
        return writeAll(*written, bytes) && QFile::link(*written, *target);
    };
}

ExportTarget theLinksFile()
{
    // Points the export at the links file itself. The refusal row then expects that file's content
    // to be left as it was.
    return [](const TolvaneCli &cli, QString *target, QString *) {
        *target = cli.fileName;
        return true;
    };
}

ExportTarget symlinkToTheLinksFile()
{
    // A link to the links file, so the refusal must resolve the link, not just compare names.
    // Since lstat sees a link, its content is not compared afterwards.
    return [](const TolvaneCli &cli, QString *target, QString *) { return QFile::link(cli.fileName, *target); };
}

ExportTarget emptyName()
{
    // Passes an empty string as the export's file name, which must be refused rather than taken as
    // stdout or the folder.
    return [](const TolvaneCli &, QString *target, QString *) {
        target->clear();
        return true;
    };
}

} // namespace

// Lets a QTest data column hold the std::function type.
Q_DECLARE_METATYPE(ExportTarget)

class TestCliOutput : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QTest calls this before every row of every test, so each row starts with a freshly set up
    // folder and links file.
    void init();
    void controlCharactersAreShownNotSent_data();
    void controlCharactersAreShownNotSent();
    void messagesShowTheValuesTheyQuote_data();
    void messagesShowTheValuesTheyQuote();
    void jsonKeepsTheExactText();
    void exportWritesControlCharactersAsReferences();
    void failedWritesToStdoutAreReported_data();
    void failedWritesToStdoutAreReported();
    void checkReportsAFailedWriteToo();
    void aClosedPipeEndsTheOutputQuietly_data();
    void aClosedPipeEndsTheOutputQuietly();
    void exportReplacesOnlyARegularFile_data();
    void exportReplacesOnlyARegularFile();
    void aFailedExportLeavesNothingHalfWritten_data();
    void aFailedExportLeavesNothingHalfWritten();
    void exportToDashIsStdout();

private:
    // Runs `script` in sh, in the test's folder, with the command and its
    // arguments (--file and the test's links file first) as "$@"; OUT in
    // its environment is `output`.
    CliRun runInShell(const QString &script, const QStringList &arguments, const QString &output = {}) const;

    // Gives the test's folder (path), its links file (fileName), the environment the command runs
    // with, and the way to run it.
    TolvaneCli m_cli;
};

void TestCliOutput::init()
{
    QVERIFY(m_cli.setUp());
}

CliRun TestCliOutput::runInShell(const QString &script, const QStringList &arguments, const QString &output) const
{
    // The command's own environment is copied, so the shell and the program it execs see the same
    // variables as a direct run, plus OUT.
    QProcessEnvironment environment = m_cli.environment;
    environment.insert(QStringLiteral("OUT"), output);
    QProcess shell;
    shell.setProcessEnvironment(environment);
    // Whatever it writes by a relative name lands in the test's folder.
    shell.setWorkingDirectory(m_cli.path(QString()));
    // "sh" becomes $0 and the program becomes $1, so "$@" in the script expands to the whole
    // command line. A script of `exec "$@"` therefore runs the command as given.
    shell.start(QStringLiteral("/bin/sh"), QStringList{QStringLiteral("-c"), script, QStringLiteral("sh"),
                                                       TolvaneCli::program()}
                                               + m_cli.withFile(arguments));
    // Closing stdin means a command that reads it sees end of file at once instead of waiting.
    shell.closeWriteChannel();
    CliRun result;
    // After 30 seconds the shell is killed and an unfilled CliRun is returned, so a hang fails the
    // comparisons instead of stalling the suite.
    if (!shell.waitForFinished(30000)) {
        shell.kill();
        shell.waitForFinished();
        return result;
    }
    // A shell ended by a signal reports -1, so a crash never equals an expected exit code.
    result.status = shell.exitStatus() == QProcess::NormalExit ? shell.exitCode() : -1;
    result.out = shell.readAllStandardOutput();
    result.err = shell.readAllStandardError();
    return result;
}

void TestCliOutput::controlCharactersAreShownNotSent_data()
{
    QTest::addColumn<QByteArray>("links");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("out");

    // list prints the anchor as entry 0, then the five Controls records in file order.
    const QByteArray all = anchorRecord() + ClearRecord + TitleRecord + C1Record + TabRecord + KeptRecord;
    QTest::newRow("list: ESC sequences, C1 controls, a tab, DEL; no-break space and \"\u00a9\" kept")
        << Controls << strings({"list"}) << 0 << all;
    // Only the C1 line's description contains "red", so one record is expected.
    QTest::newRow("find") << Controls << strings({"find", "red"}) << 0 << C1Record;
    // Values longer than the 16 bytes looked at in one go.
    const QByteArray split = QByteArray(15, 'a') + "\xc2\x9b" + QByteArray(20, 'b');
    QTest::newRow("a C1 control across two blocks of a long value")
        << withAnchor(split + "|http://x/\r\n") << strings({"find", "aaa"}) << 0
        << "1\t" + QByteArray(15, 'a') + Shown + QByteArray(20, 'b') + "\thttp://x/\n";
    QTest::newRow("DEL alone in a long value")
        << withAnchor("Delete\x7f key, in a long description|http://x/\r\n") << strings({"find", "key"}) << 0
        << "1\tDelete" + Shown + " key, in a long description\thttp://x/\n";
    // "A description of some length" is 28 bytes. That puts the control at bytes 28–29, in a final
    // block that is not full.
    QTest::newRow("a C1 control at the end of a long value")
        << withAnchor("A description of some length\xc2\x9b|http://x/\r\n") << strings({"find", "length"}) << 0
        << "1\tA description of some length" + Shown + "\thttp://x/\n";
    // These bytes are not valid UTF-8, and the expected record shows them read the way the row
    // name says. 0x81 is shown as a control, while 0x9B comes out as the three UTF-8 bytes of "›".
    QTest::newRow("Windows-1252: 0x81 is a C1 control, 0x9B is \"\u203a\"")
        << withAnchor("a\x81 b\x9b|http://x/\r\n") << strings({"find", "http://x/"}) << 0
        << "1\ta" + Shown + " b\xe2\x80\xba\thttp://x/\n";

    // The records the changes print.
    QTest::newRow("add: a control character typed is refused, nothing printed")
        << Controls << strings({"add", "http://new.example/", "New\xc2\x9b" "31m red"}) << 1 << QByteArray();
    // edit prints the whole updated record. The description the file gave keeps its controls,
    // shown, beside the new URL.
    QTest::newRow("edit: the record of a link the file gave controls")
        << Controls << strings({"edit", "3", "--url", "http://c1.new/"}) << 0
        << "3\tC1 " + Shown + "31m red " + Shown + " next\thttp://c1.new/\n";
    // The removed records are printed in ascending order, 1 then 3, whatever order the numbers
    // were given in.
    QTest::newRow("rm") << Controls << strings({"rm", "3", "1"}) << 0 << ClearRecord + C1Record;
    // The moved link is printed with its new number, 4.
    QTest::newRow("move") << Controls << strings({"move", "3", "4"}) << 0
                          << "4\tC1 " + Shown + "31m red " + Shown + " next\thttp://c1.example/" + Shown + '\n';
    // open exits with 1 and lists the matching links, without the anchor, which holds no
    // "example".
    QTest::newRow("open: the links that match, none opened")
        << Controls << strings({"open", "example"}) << 1
        << ClearRecord + TitleRecord + C1Record + TabRecord + KeptRecord;

    // Titles and reasons from a bookmark file, and a description from the
    // list quoted in a reason.
    QTest::newRow("import --dry-run")
        << Controls << QStringList{QStringLiteral("import"), QStringLiteral("--dry-run"),
                                   bookmarkData("control-characters.html")}
        << 0
        << "add\tTitle with a tab\thttps://tab.example/\n"
           "add\tRed " + Shown + "31m text\thttps://csi.example/\n"
           "add\tWindow " + Shown + "0;owned" + Shown + " title\thttps://osc.example/\n"
           "duplicate\tClear again\thttp://clear.example/\talready in the list as entry 1, \"Clear" + Shown
            + "[2J screen\"\n"
              "skip\t" + Shown + "2J bookmarklet\tjavascript:void(0)\tnot an http, https, ftp or file link\n"
              "Dry run, nothing written: Added 3, duplicates 1, skipped 1.\n";
}

// Only stdout and the status are compared here. Messages on stderr are covered by
// messagesShowTheValuesTheyQuote.
void TestCliOutput::controlCharactersAreShownNotSent()
{
    QFETCH(QByteArray, links);
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QByteArray, out);
    QVERIFY(writeAll(m_cli.fileName, links));
    const CliRun result = m_cli.run(m_cli.withFile(arguments));
    QCOMPARE(result.out, out);
    QCOMPARE(result.status, status);
}

void TestCliOutput::messagesShowTheValuesTheyQuote_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("err"); // after "tolvane: "; %D is the test's folder

    // A typed URL quoted back in a message is shown the same way as file text.
    QTest::newRow("a typed URL") << strings({"rm", "http://x/\x1b[2J"}) << 1
                                 << "No link has the URL \"http://x/" + Shown + "[2J\".";
    QTest::newRow("a description from the file")
        << strings({"add", "http://title.example/"}) << 1
        << "\"http://title.example/\" is already in the list as \"Title" + Shown + "]0;owned" + Shown
               + " set\" (link 2); --allow-duplicate adds it anyway.";
    // A missing bookmark file is status 2, not 1, and its name, control and all, is quoted with
    // Shown.
    QTest::newRow("a file's name") << strings({"import", "%D/gone\xc2\x9b" "2J.html"}) << 2
                                   << "Could not read the bookmark file \"%D/gone" + Shown
                                          + "2J.html\": there is no such file.";
    QTest::newRow("a command's name") << strings({"li\x1b[2Jst"}) << 2
                                      << "unknown command \"li" + Shown + "[2Jst\"; \"tolvane --help\" lists them.";
}

void TestCliOutput::messagesShowTheValuesTheyQuote()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QByteArray, err);
    QVERIFY(writeAll(m_cli.fileName, Controls));
    const QByteArray folder = QFile::encodeName(m_cli.path(QString()));
    // "%D/" is replaced whole, separator included, by the path m_cli gives for an empty name. In
    // err the same folder is put in as encoded bytes.
    arguments.replaceInStrings(QStringLiteral("%D/"), m_cli.path(QString()));
    const CliRun result = m_cli.run(m_cli.withFile(arguments));
    QCOMPARE(result.status, status);
    QCOMPARE(result.err, "tolvane: " + err.replace("%D/", folder) + '\n');
    // No failing command may touch the links file.
    QCOMPARE(readAll(m_cli.fileName), Controls);
}

void TestCliOutput::jsonKeepsTheExactText()
{
    QVERIFY(writeAll(m_cli.fileName, Controls));
    // Each CRLF-separated line of Controls, without the trailing empty piece, is the
    // description|url pair JSON must give back byte for byte. Controls and all, nothing is
    // replaced.
    QStringList lines = QString::fromUtf8(Controls).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    for (const QStringList &command : {strings({"list", "--json"}), strings({"find", "example", "--json"})}) {
        const CliRun result = m_cli.run(m_cli.withFile(command));
        QCOMPARE(result.status, 0);
        QStringList values;
        for (const QJsonValue &link : QJsonDocument::fromJson(result.out).array()) {
            values.append(link.toObject().value(QStringLiteral("description")).toString() + QLatin1Char('|')
                          + link.toObject().value(QStringLiteral("url")).toString());
        }
        QCOMPARE(values, lines);
        // list gives six entries and find gives five, so the anchor is dropped before the second
        // comparison.
        lines.removeFirst(); // find: the anchor holds no "example"
    }
}

void TestCliOutput::exportWritesControlCharactersAsReferences()
{
    QVERIFY(writeAll(m_cli.fileName, Controls));
    const CliRun result = m_cli.run(m_cli.withFile(strings({"export"})));
    QCOMPARE(result.status, 0);
    // Keeps what follows the "<DL><p>\n" header, which is 8 bytes long, so only the entries and
    // the closing tag are compared.
    const QByteArray entries = result.out.mid(result.out.indexOf("<DL><p>\n") + 8);
    // Controls in both descriptions and URLs become decimal character references such as &#27; and
    // &#155;. An apostrophe becomes &#39;, and the non-control characters of the last line are
    // written as they are.
    QCOMPARE(entries, QByteArray("    <DT><A HREF=\"http://www.vandrell.com/delphi.shtml\">Vandrell&#39;s Delphi "
                                 "Resources</A>\n"
                                 "    <DT><A HREF=\"http://clear.example/\">Clear&#27;[2J screen</A>\n"
                                 "    <DT><A HREF=\"http://title.example/\">Title&#27;]0;owned&#7; set</A>\n"
                                 "    <DT><A HREF=\"http://c1.example/&#157;\">C1 &#155;31m red &#133; next</A>\n"
                                 "    <DT><A HREF=\"http://tab.example/\">Tab&#9;here, DEL&#127;, BS&#8;</A>\n"
                                 "    <DT><A HREF=\"http://kept.example/\">Kept: \xc2\xa0\xc2\xa9 caf\xc3\xa9</A>\n"
                                 "</DL><p>\n"));
}

void TestCliOutput::failedWritesToStdoutAreReported_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("err"); // after "tolvane: "; %OUT is the file stdout went to

    // Every write to /dev/full fails with "No space left on device". exec makes the shell's status
    // the command's.
    const QString full = QStringLiteral("exec \"$@\" > /dev/full");
    const QByteArray noSpace = "Could not write to standard output, \"/dev/full\": No space left on device.";
    QTest::newRow("list") << full << strings({"list"}) << noSpace;
    QTest::newRow("list --json") << full << strings({"list", "--json"}) << noSpace;
    QTest::newRow("find") << full << strings({"find", "link"}) << noSpace;
    QTest::newRow("export") << full << strings({"export"}) << noSpace;
    QTest::newRow("export -") << full << strings({"export", "-"}) << noSpace;
    QTest::newRow("import --dry-run") << full
                                      << QStringList{QStringLiteral("import"), QStringLiteral("--dry-run"),
                                                     bookmarkData("chromium.html")}
                                      << noSpace;
    // add saves the link before printing, so only the printing fails. The test therefore skips the
    // links-file check for add.
    QTest::newRow("add: saved, its record not printed") << full << strings({"add", "http://new.example/", "New"})
                                                        << noSpace;
    QTest::newRow("--help") << full << strings({"--help"}) << noSpace;
    QTest::newRow("--version") << full << strings({"--version"}) << noSpace;

    // Into a file on a disk that fills up partway: the first writes go
    // through, a later one fails.
    const QString limited = QStringLiteral("trap '' XFSZ; ulimit -f 16; exec \"$@\" > \"$OUT\"");
    const QByteArray tooLarge = "Could not write to standard output, \"%OUT\": File too large.";
    QTest::newRow("list, the disk full partway") << limited << strings({"list"}) << tooLarge;
    QTest::newRow("export, the disk full partway") << limited << strings({"export"}) << tooLarge;
}

void TestCliOutput::failedWritesToStdoutAreReported()
{
    QFETCH(QString, script);
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, err);
    // The output is far larger than the 16-block cap, so the early writes succeed and a later one
    // fails.
    const QByteArray links = manyLinks();
    QVERIFY(writeAll(m_cli.fileName, links));
    const QString output = m_cli.path(QStringLiteral("out.txt"));
    const CliRun result = runInShell(script, arguments, output);
    // %OUT is replaced by out.txt's encoded path, since the message quotes the name stdout was
    // redirected to.
    QCOMPARE(result.err, "tolvane: " + err.replace("%OUT", QFile::encodeName(output)) + '\n');
    QCOMPARE(result.status, 2);
    if (arguments.first() != QLatin1String("add"))
        QCOMPARE(readAll(m_cli.fileName), links);
}

void TestCliOutput::checkReportsAFailedWriteToo()
{
    // Links that are not tried, so that nothing leaves this machine: their
    // records are written all the same.
    const QByteArray links = anchor() + "\r\nFiles|ftp://files.example/\r\nMail|mailto:me@example.org\r\n";
    QVERIFY(writeAll(m_cli.fileName, links));
    for (const QStringList &arguments : {strings({"check"}), strings({"check", "--json"})}) {
        const CliRun result = runInShell(QStringLiteral("exec \"$@\" > /dev/full"), arguments);
        QCOMPARE(result.err,
                 QByteArray("tolvane: Could not write to standard output, \"/dev/full\": No space left on device.\n"));
        QCOMPARE(result.status, 2);
    }
    // A failed report must not change the links file, for either format.
    QCOMPARE(readAll(m_cli.fileName), links);
}

void TestCliOutput::aClosedPipeEndsTheOutputQuietly_data()
{
    QTest::addColumn<QString>("trap"); // what the shell does to SIGPIPE first
    QTest::addColumn<QStringList>("arguments");

    // "default" leaves SIGPIPE as the test process passed it to the shell. "ignored" makes each
    // write to the closed pipe fail with EPIPE instead of raising the signal.
    const std::pair<const char *, QString> traps[] = {{"default", QString()},
                                                      {"ignored", QStringLiteral("trap '' PIPE; ")}};
    for (const auto &[signal, trap] : traps) {
        QTest::addRow("list, SIGPIPE %s", signal) << trap << strings({"list"});
        QTest::addRow("find, SIGPIPE %s", signal) << trap << strings({"find", "link"});
        QTest::addRow("export, SIGPIPE %s", signal) << trap << strings({"export"});
    }
}

void TestCliOutput::aClosedPipeEndsTheOutputQuietly()
{
    QFETCH(QString, trap);
    QFETCH(QStringList, arguments);
    QVERIFY(writeAll(m_cli.fileName, manyLinks()));
    // head reads a line and goes; the command's status comes out on the
    // shell's stdout.
    const QString pipeline = QStringLiteral("exec 3>&1; { \"$@\" 3>&-; echo $? >&3; } | head -n 1 >/dev/null");
    const CliRun result = runInShell(trap + pipeline, arguments);
    QCOMPARE(result.err, QByteArray());
    QCOMPARE(result.out, QByteArray("0\n"));
    // The shell's own status is head's, the last command of the pipeline.
    QCOMPARE(result.status, 0);
}

void TestCliOutput::exportReplacesOnlyARegularFile_data()
{
    QTest::addColumn<ExportTarget>("made");
    QTest::addColumn<bool>("needsRoot");
    QTest::addColumn<QByteArray>("err"); // after "tolvane: "; empty: written. %T is the target
    QTest::addColumn<QByteArray>("kept"); // what a regular file there holds after a refusal

    const QByteArray old = "old bookmarks\n";
    const QByteArray links = withAnchor("One|http://one.example/\r\n");
    // Nothing there: lstat gives 0, and the new file is expected with 0666 less the umask.
    QTest::newRow("a new name") << targetMadeBy(nothingThere()) << false << QByteArray() << QByteArray();
    QTest::newRow("a regular file: replaced, its mode kept") << targetMadeBy(fileWithMode(old, 0640)) << false
                                                             << QByteArray() << QByteArray();
    // The link stays a link, and the export lands in real.html.
    QTest::newRow("a symlink to a regular file: followed") << symlinkToFileHolding(old) << false << QByteArray()
                                                           << QByteArray();
    QTest::newRow("a FIFO") << targetMadeBy(fifoInItsPlace()) << false
                            << QByteArray("Could not write the bookmark file \"%T\": it is not a regular file.")
                            << QByteArray();
    QTest::newRow("a device node") << targetMadeBy(deviceNode()) << true
                                   << QByteArray("Could not write the bookmark file \"%T\": it is not a regular file.")
                                   << QByteArray();
    QTest::newRow("a folder") << targetMadeBy(emptyFolder()) << false
                              << QByteArray("Could not write the bookmark file \"%T\": it is a folder, not a file.")
                              << QByteArray();
    // Root could write the file anyway, so the refusal has to come from the mode, not from a
    // failed open. The old content must survive.
    QTest::newRow("a read-only file, for root too")
        << targetMadeBy(readOnlyFileHolding(old)) << false
        << QByteArray("Could not write the bookmark file \"%T\": the file is read-only (mode 0444).") << old;
    QTest::newRow("the links file") << theLinksFile() << false
                                    << QByteArray("Could not write the bookmark file \"%T\": it is the links file "
                                                  "itself.")
                                    << links;
    // kept is empty because lstat sees a link here, and only a regular file's content is compared
    // after a refusal.
    QTest::newRow("a symlink to the links file") << symlinkToTheLinksFile() << false
                                                 << QByteArray("Could not write the bookmark file \"%T\": it is the "
                                                               "links file itself.")
                                                 << QByteArray();
    // This message has no %T, since there is no name to quote.
    QTest::newRow("an empty name") << emptyName() << false
                                   << QByteArray("export needs a file name, or \"-\" for stdout.") << QByteArray();
}

void TestCliOutput::exportReplacesOnlyARegularFile()
{
    QFETCH(ExportTarget, made);
    QFETCH(bool, needsRoot);
    QFETCH(QByteArray, err);
    QFETCH(QByteArray, kept);
    const QByteArray links = withAnchor("One|http://one.example/\r\n");
    QVERIFY(writeAll(m_cli.fileName, links));
    QString target = m_cli.path(QStringLiteral("bookmarks.html"));
    // `written` stays the target unless the maker points it elsewhere, as the symlink row does.
    QString written = target;
    // The skip comes before anything is made, so an unprivileged run leaves no half-made target
    // behind.
    if (needsRoot && !isRoot())
        QSKIP("Making this target needs root.");
    QVERIFY(made(m_cli, &target, &written));
    // Read with lstat, so a symlink target's own mode is kept and 0 means nothing was there.
    const mode_t before = modeOf(target, false);

    const CliRun result = m_cli.run(m_cli.withFile({QStringLiteral("export"), target}), {}, 10000);
    // Refused or written, an export must never change the links file.
    QCOMPARE(readAll(m_cli.fileName), links);
    if (!err.isEmpty()) {
        QCOMPARE(result.err, "tolvane: " + err.replace("%T", QFile::encodeName(target)) + '\n');
        QCOMPARE(result.status, 2);
        QCOMPARE(result.out, QByteArray());
        // Whatever was there is there as it was.
        QCOMPARE(modeOf(target, false), before);
        if (S_ISREG(before))
            QCOMPARE(readAll(target), kept);
        return;
    }
    QCOMPARE(result.err, QByteArray());
    QCOMPARE(result.status, 0);
    // withAnchor plus one line gives the anchor and "One", hence "2 links".
    QCOMPARE(result.out, "2 links written to \"" + QFile::encodeName(target) + "\".\n");
    // The exported file must match, byte for byte, what export with no name prints to stdout.
    QCOMPARE(readAll(written), m_cli.run(m_cli.withFile({QStringLiteral("export")})).out);
    // umask can only be read by setting it, so it is set to 0 and then restored at once.
    const mode_t umaskBits = ::umask(0);
    ::umask(umaskBits);
    // A new file gets 0666 less the umask: with umask 022 that is S_IFREG|0644. An existing target
    // keeps its earlier mode exactly, so 0640 stays 0640 and a link stays a link.
    QCOMPARE(modeOf(target, false), before == 0 ? S_IFREG | (0666 & ~umaskBits) : before);
}

void TestCliOutput::aFailedExportLeavesNothingHalfWritten_data()
{
    QTest::addColumn<bool>("existing");
    QTest::newRow("a new name") << false;
    QTest::newRow("over an earlier export") << true;
}

void TestCliOutput::aFailedExportLeavesNothingHalfWritten()
{
    QFETCH(bool, existing);
    // manyLinks makes the export far exceed the 16-block cap, so it fails partway.
    QVERIFY(writeAll(m_cli.fileName, manyLinks()));
    const QString target = m_cli.path(QStringLiteral("bookmarks.html"));
    const QByteArray old = "old bookmarks\n";
    if (existing)
        QVERIFY(writeAll(target, old));
    // Hidden and system entries are listed too, so a leftover temporary file of any name would
    // change the list.
    const QStringList before = QDir(m_cli.path(QString())).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);

    // The disk fills up partway through the export.
    const CliRun result = runInShell(QStringLiteral("trap '' XFSZ; ulimit -f 16; exec \"$@\""),
                                     {QStringLiteral("export"), target});
    QCOMPARE(result.err, "tolvane: Could not write the bookmark file \"" + QFile::encodeName(target)
                             + "\": File too large.\n");
    QCOMPARE(result.status, 2);
    QCOMPARE(result.out, QByteArray());
    // An identical listing shows no partial or temporary file was left. With no earlier file, the
    // name itself must still not exist.
    QCOMPARE(QDir(m_cli.path(QString())).entryList(QDir::AllEntries | QDir::Hidden | QDir::System), before);
    if (existing)
        QCOMPARE(readAll(target), old);
}

void TestCliOutput::exportToDashIsStdout()
{
    QVERIFY(writeAll(m_cli.fileName, withAnchor("One|http://one.example/\r\n")));
    // The shell's working folder is the test's folder, so a relative "-" taken as a file name
    // would appear there.
    const QString inItsFolder = QStringLiteral("exec \"$@\"");
    const CliRun dash = runInShell(inItsFolder, strings({"export", "-"}));
    QCOMPARE(dash.err, QByteArray());
    QCOMPARE(dash.status, 0);
    QVERIFY(dash.out.startsWith("<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"));
    // "-" gives the same bytes as export with no name.
    QCOMPARE(dash.out, m_cli.run(m_cli.withFile(strings({"export"}))).out);
    QVERIFY(!QFileInfo::exists(m_cli.path(QStringLiteral("-"))));

    // A file named "-" is still written when named as one.
    const CliRun named = runInShell(inItsFolder, strings({"export", "./-"}));
    QCOMPARE(named.status, 0);
    QCOMPARE(readAll(m_cli.path(QStringLiteral("-"))), dash.out);
}

QTEST_GUILESS_MAIN(TestCliOutput)
#include "tst_clioutput.moc"
