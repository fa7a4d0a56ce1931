// The terminal command's values and reads, the real binary on real files:
// values trimmed and refused as every client trims and refuses them,
// arguments that are not UTF-8 refused, one duplicate rule for add and edit,
// the index add prints being the one list shows next, and reads that leave
// the file byte for byte as it was while showing the dialog's rows.
#include "linkfile.h"
#include "linkfiles.h"
#include "linkstore.h"
#include "linkvalues.h"
#include "tolvanecli.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <sys/stat.h>

#include <tuple>

Q_DECLARE_METATYPE(LinkEdit)

namespace {

const QByteArray TwoLinks = anchor() + "\r\nOne|http://one.example/\r\nTwo|http://two.example/\r\n";

// Made by hand: LF line ends, no anchor on top, a line without "|"; the
// FTP link is row 3, as in the dialog.
const QByteArray HandMade = "Qt|https://doc.qt.io/\nhttps://bare.example/\nFTP|ftp://ftp.example.org/\n";
const QByteArray Utf8Bom = "\xef\xbb\xbf";

// Unset means unchanged in the tables.
const QByteArray Unchanged = QByteArrayLiteral("<unchanged>");

QByteArray withAnchor(const QByteArray &rest)
{
    return anchor() + "\r\n" + rest;
}

struct Listed
{
    int index = -1;
    QString description;
    QString url;
    friend bool operator==(const Listed &, const Listed &) = default;
};

QList<Listed> parseJson(const QByteArray &json)
{
    QList<Listed> rows;
    const QJsonArray array = QJsonDocument::fromJson(json).array();
    for (const QJsonValue &value : array) {
        const QJsonObject row = value.toObject();
        rows.append({row.value(QStringLiteral("index")).toInt(), row.value(QStringLiteral("description")).toString(),
                     row.value(QStringLiteral("url")).toString()});
    }
    return rows;
}

// The rows the dialog shows for `content`: its own load, on a copy.
QList<Listed> dialogRows(const QString &copy, const QByteArray &content)
{
    LinkEntries entries;
    QString error;
    if (!writeAll(copy, content) || !LinkStore(copy).load(&entries, &error))
        return {};
    QList<Listed> rows;
    for (qsizetype row = 0; row < entries.count(); ++row)
        rows.append({int(row), entries.text(entries.description(row)), entries.text(entries.url(row))});
    return rows;
}

// What the file holds after the dialog opened it and saved `edit`.
QByteArray afterDialogSaves(const QString &copy, const QByteArray &content, const LinkEdit &edit)
{
    LinkStore store(copy);
    LinkEntries entries;
    QString error;
    if (!writeAll(copy, content) || !store.load(&entries, &error))
        return "<not loaded: " + error.toUtf8() + '>';
    const LinkCommit result = store.commit({edit}, entries);
    if (!result.saved())
        return "<not saved: " + result.message.toUtf8() + '>';
    return readAll(copy);
}

// The number a record starts with: INDEX<TAB>...
int printedIndex(const QByteArray &record)
{
    bool ok = false;
    const int index = record.left(record.indexOf('\t')).toInt(&ok);
    return ok ? index : -1;
}

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class TestCliValues : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void valuesAreTrimmedAndRefusedAsEverywhere_data();
    void valuesAreTrimmedAndRefusedAsEverywhere();
    void importTrimsAndRefusesAsAddDoes();
    void argumentsThatAreNotUtf8AreRefused_data();
    void argumentsThatAreNotUtf8AreRefused();
    void oneDuplicateRuleForAddAndEdit_data();
    void oneDuplicateRuleForAddAndEdit();
    void addPrintsTheIndexTheNextListShows_data();
    void addPrintsTheIndexTheNextListShows();
    void readsLeaveTheFileAsItWas_data();
    void readsLeaveTheFileAsItWas();
    void readsShowTheDialogsRows_data();
    void readsShowTheDialogsRows();
    void aMissingFileIsReadNotMade();
    void theFirstWriteRepairsAsTheDialogDoes_data();
    void theFirstWriteRepairsAsTheDialogDoes();

private:
    CliRun run(const QStringList &arguments) { return m_cli.run(m_cli.withFile(arguments)); }
    // The arguments as bytes, as a shell hands them over, whatever they are.
    CliRun runWithBytes(const QList<QByteArray> &arguments);

    TolvaneCli m_cli;
};

void TestCliValues::init()
{
    QVERIFY(m_cli.setUp());
}

CliRun TestCliValues::runWithBytes(const QList<QByteArray> &arguments)
{
    const QString list = m_cli.path(QStringLiteral("arguments"));
    QByteArray joined;
    for (const QByteArray &argument : arguments)
        joined += argument + '\0';
    if (!writeAll(list, joined))
        return {};
    QProcess bash;
    QProcessEnvironment environment = m_cli.environment;
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    bash.setProcessEnvironment(environment);
    // A relative file name lands in the test's folder, whatever is made of it.
    bash.setWorkingDirectory(QFileInfo(list).path());
    bash.start(QStringLiteral("bash"), {QStringLiteral("-c"),
                                        QStringLiteral("mapfile -d '' -t arguments < \"$0\" && exec \"$1\" \"${arguments[@]}\""),
                                        list, TolvaneCli::program()});
    CliRun result;
    if (!bash.waitForFinished(30000)) {
        bash.kill();
        bash.waitForFinished();
        return result;
    }
    result.status = bash.exitStatus() == QProcess::NormalExit ? bash.exitCode() : -1;
    result.out = bash.readAllStandardOutput();
    result.err = bash.readAllStandardError();
    return result;
}

void TestCliValues::valuesAreTrimmedAndRefusedAsEverywhere_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("err"); // after "tolvane: "; the library's own words
    QTest::addColumn<QByteArray>("after");
    const auto url = [](const QString &value) { return UrlRefusal(value, LinkEncoding::Utf8); };
    const auto description = [](const QString &value) { return DescriptionRefusal(value, LinkEncoding::Utf8); };
    const QString add = QStringLiteral("add"), edit = QStringLiteral("edit"), one = QStringLiteral("1");
    const QString setUrl = QStringLiteral("--url"), setDescription = QStringLiteral("--description");
    const QString x = QStringLiteral("https://x.example/");

    QTest::newRow("add: blanks around both trimmed")
        << QStringList{add, QStringLiteral(" https://x.example/\t"), QStringLiteral("  Ex  ")} << 0 << QString()
        << TwoLinks + "Ex|https://x.example/\r\n";
    QTest::newRow("add: the trimmed URL is the description")
        << QStringList{add, QStringLiteral("  https://x.example/ "), QStringLiteral("--no-fetch")} << 0 << QString()
        << TwoLinks + "https://x.example/|https://x.example/\r\n";
    QTest::newRow("add: an empty description stays empty") << QStringList{add, x, QString()} << 0 << QString()
                                                            << TwoLinks + "|https://x.example/\r\n";
    QTest::newRow("add: an empty URL") << QStringList{add, QString(), QStringLiteral("Nothing")} << 1 << url({})
                                       << Unchanged;
    QTest::newRow("add: blanks for a URL") << QStringList{add, QStringLiteral(" \t ")} << 1 << url({}) << Unchanged;
    QTest::newRow("add: U+0001 in the URL") << QStringList{add, x + QChar(1), QStringLiteral("Ctl")} << 1
                                            << url(x + QChar(1)) << Unchanged;
    QTest::newRow("add: an escape sequence in the description")
        << QStringList{add, x, QStringLiteral("\x1b[2Jcleared")} << 1 << description(QStringLiteral("\x1b[2Jcleared"))
        << Unchanged;
    QTest::newRow("add: a tab inside the description") << QStringList{add, x, QStringLiteral("a\tb")} << 1
                                                       << description(QStringLiteral("a\tb")) << Unchanged;
    QTest::newRow("edit: the URL emptied") << QStringList{edit, one, setUrl, QString()} << 1 << url({}) << Unchanged;
    QTest::newRow("edit: DEL in the URL") << QStringList{edit, one, setUrl, QStringLiteral("http://one.example/\x7f")}
                                          << 1 << url(QStringLiteral("http://one.example/\x7f")) << Unchanged;
    QTest::newRow("edit: a C1 control in the description")
        << QStringList{edit, one, setDescription, QStringLiteral("One\u009b")} << 1
        << description(QStringLiteral("One\u009b")) << Unchanged;
    QTest::newRow("edit: blanks around both trimmed")
        << QStringList{edit, one, setUrl, QStringLiteral(" https://un.example/ "), setDescription, QStringLiteral("\tUn ")}
        << 0 << QString() << withAnchor("Un|https://un.example/\r\nTwo|http://two.example/\r\n");
    QTest::newRow("edit: the description emptied") << QStringList{edit, one, setDescription, QStringLiteral("  ")} << 0
                                                   << QString()
                                                   << withAnchor("|http://one.example/\r\nTwo|http://two.example/\r\n");
}

void TestCliValues::valuesAreTrimmedAndRefusedAsEverywhere()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, err);
    QFETCH(QByteArray, after);
    QVERIFY(writeAll(m_cli.fileName, TwoLinks));
    const CliRun result = run(arguments);
    QCOMPARE(QString::fromUtf8(result.err), err.isEmpty() ? QString() : QStringLiteral("tolvane: ") + err + u'\n');
    QCOMPARE(result.status, status);
    QCOMPARE(readAll(m_cli.fileName), after == Unchanged ? TwoLinks : after);
}

void TestCliValues::importTrimsAndRefusesAsAddDoes()
{
    const QString bookmarks = m_cli.path(QStringLiteral("bookmarks.html"));
    QVERIFY(writeAll(bookmarks, "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
                                "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
                                "<DL><p>\n"
                                "<DT><A HREF=\"  https://spaced.example/ \">  Spaced  </A>\n"
                                "<DT><A HREF=\"https://ctl.example/\x01x\">Control</A>\n"
                                "<DT><A HREF=\"https://del.example/\x7f\">Delete</A>\n"
                                "<DT><A HREF=\"https://c1.example/\">C1 \xc2\x9b title</A>\n"
                                "</DL><p>\n"));
    QVERIFY(writeAll(m_cli.fileName, TwoLinks));
    const CliRun planned = run({QStringLiteral("import"), bookmarks, QStringLiteral("--dry-run")});
    const QList<QByteArray> lines = planned.out.split('\n');
    QCOMPARE(lines.size(), 6);
    // A URL with a control character is left out; a title's is only shown,
    // so its link comes in with the replacement mark.
    QCOMPARE(lines[1], QByteArray("add\tC1 \xef\xbf\xbd title\thttps://c1.example/"));
    // The reader marks a raw control byte as U+FFFD; DEL it keeps, and the
    // refusal of every client names it.
    QVERIFY2(lines[2].startsWith("skip\tControl\t") && lines[2].contains("did not give whole"), lines[2]);
    QVERIFY2(lines[3].endsWith(UrlRefusal(QStringLiteral("https://del.example/\x7f"), LinkEncoding::Utf8).toUtf8()),
             lines[3]);

    const CliRun result = run({QStringLiteral("import"), bookmarks});
    QCOMPARE(result.err, QByteArray());
    QCOMPARE(result.status, 0);
    QCOMPARE(result.out, QByteArray("Added 2, duplicates 0, skipped 2.\n"));
    QCOMPARE(readAll(m_cli.fileName),
             TwoLinks + "Spaced|https://spaced.example/\r\nC1 \xef\xbf\xbd title|https://c1.example/\r\n");
    const CliRun again = run({QStringLiteral("add"), QStringLiteral(" https://spaced.example/")});
    QCOMPARE(again.status, 1);
    QVERIFY2(again.err.contains("is already in the list as \"Spaced\" (link 3)"), again.err.constData());
}

void TestCliValues::argumentsThatAreNotUtf8AreRefused_data()
{
    QTest::addColumn<QList<QByteArray>>("arguments");
    QTest::addColumn<QString>("named"); // the argument as the message shows it
    const auto add = [](const QByteArray &url, const QByteArray &description) {
        return QList<QByteArray>{"add", url, description};
    };
    QTest::newRow("Latin-1 description") << add("http://x/", "caf\xe9") << QStringLiteral("caf\\xe9");
    QTest::newRow("Latin-1 URL") << add("http://caf\xe9.example/", "x") << QStringLiteral("http://caf\\xe9.example/");
    QTest::newRow("a sequence cut short") << add("http://x/", "ok\xc3") << QStringLiteral("ok\\xc3");
    QTest::newRow("an overlong form") << add("http://x/", "\xc0\xaf") << QStringLiteral("\\xc0\\xaf");
    QTest::newRow("a surrogate") << add("http://x/", "\xed\xa0\x80") << QStringLiteral("\\xed\\xa0\\x80");
    QTest::newRow("past U+10FFFF") << add("http://x/", "\xf4\x90\x80\x80") << QStringLiteral("\\xf4\\x90\\x80\\x80");
    QTest::newRow("control characters shown, not sent")
        << add("http://x/", "\x1b[31m\xff") << QStringLiteral("\\x1b[31m\\xff");
    QTest::newRow("edit") << QList<QByteArray>{"edit", "1", "--description", "\xe9t\xe9"} << QStringLiteral("\\xe9t\\xe9");
    QTest::newRow("find") << QList<QByteArray>{"find", "caf\xe9"} << QStringLiteral("caf\\xe9");
    QTest::newRow("a file name") << QList<QByteArray>{"list", "--file", "f\xe9.dat"} << QStringLiteral("f\\xe9.dat");
}

void TestCliValues::argumentsThatAreNotUtf8AreRefused()
{
    QFETCH(QList<QByteArray>, arguments);
    QFETCH(QString, named);
    QVERIFY(writeAll(m_cli.fileName, TwoLinks));
    const CliRun result = runWithBytes(QList<QByteArray>{"--file", QFile::encodeName(m_cli.fileName)} + arguments);
    QCOMPARE(QString::fromUtf8(result.err),
             QStringLiteral("tolvane: the argument \"%1\" is not UTF-8 text, which is how arguments are read; nothing "
                            "was done.\n")
                 .arg(named));
    QCOMPARE(result.status, 2);
    QCOMPARE(result.out, QByteArray());
    QCOMPARE(readAll(m_cli.fileName), TwoLinks);

    // U+FFFD typed as such is text like any other.
    const CliRun typed = runWithBytes({"--file", QFile::encodeName(m_cli.fileName), "add", "http://x/", "\xef\xbf\xbd"});
    QCOMPARE(typed.status, 0);
    QCOMPARE(readAll(m_cli.fileName), TwoLinks + "\xef\xbf\xbd|http://x/\r\n");
}

void TestCliValues::oneDuplicateRuleForAddAndEdit_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("url");
    QTest::addColumn<int>("addFinds"); // the link add names, -1 for none
    QTest::addColumn<int>("editFinds"); // the same for "edit 2 --url"
    // What makes two URLs the same (blanks, the file's encoding, case) is
    // the store's rule, tested with it (tst_linkvalues); here, that add and
    // edit both ask it, say what they found, and take --allow-duplicate.
    const QByteArray links = withAnchor("One|http://one.example/\r\nTwo|http://two.example/\r\n");
    QTest::newRow("another link's URL") << links << QStringLiteral("http://one.example/") << 1 << 1;
    QTest::newRow("blanks around it, said and saved trimmed")
        << links << QStringLiteral("\thttp://one.example/ ") << 1 << 1;
    QTest::newRow("the edited link's own URL") << links << QStringLiteral(" http://two.example/") << 2 << -1;
    QTest::newRow("a new URL") << links << QStringLiteral("http://three.example/") << -1 << -1;
}

void TestCliValues::oneDuplicateRuleForAddAndEdit()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, url);
    QFETCH(int, addFinds);
    QFETCH(int, editFinds);
    const QStringList add{QStringLiteral("add"), url, QStringLiteral("New")};
    const QStringList edit{QStringLiteral("edit"), QStringLiteral("2"), QStringLiteral("--url"), url};
    for (const auto &[command, finds, anyway] :
         {std::tuple{add, addFinds, QStringLiteral("adds it anyway")},
          std::tuple{edit, editFinds, QStringLiteral("changes it anyway")}}) {
        QVERIFY(writeAll(m_cli.fileName, file));
        const CliRun refused = run(command);
        if (finds < 0) {
            QCOMPARE(refused.err, QByteArray());
            QCOMPARE(refused.status, 0);
            continue;
        }
        LinkEntries entries;
        ParseLinks(file, &entries);
        QCOMPARE(QString::fromUtf8(refused.err),
                 QStringLiteral("tolvane: \"%1\" is already in the list as \"%2\" (link %3); --allow-duplicate %4.\n")
                     .arg(url.trimmed(), entries.text(entries.description(finds)))
                     .arg(finds)
                     .arg(anyway));
        QCOMPARE(refused.status, 1);
        QCOMPARE(readAll(m_cli.fileName), file);
        // Allowed, it is saved, trimmed, where add and edit put it.
        const CliRun allowed = run(command + QStringList{QStringLiteral("--allow-duplicate")});
        QCOMPARE(allowed.status, 0);
        LinkEntries saved;
        ParseLinks(readAll(m_cli.fileName), &saved);
        QCOMPARE(saved.text(saved.url(printedIndex(allowed.out))), url.trimmed());
    }
}

void TestCliValues::addPrintsTheIndexTheNextListShows_data()
{
    QTest::addColumn<QByteArray>("file"); // null: missing
    QTest::addColumn<QStringList>("where");
    QTest::newRow("an empty file") << QByteArray("") << QStringList{};
    QTest::newRow("a file of one blank line") << QByteArray("\r\n") << QStringList{};
    QTest::newRow("made by hand, at the end") << HandMade << QStringList{};
    QTest::newRow("made by hand, below its first line")
        << HandMade << QStringList{QStringLiteral("--after"), QStringLiteral("1")};
    QTest::newRow("only a byte-order mark") << QByteArray("\xef\xbb\xbf") << QStringList{};
    QTest::newRow("the anchor on top") << TwoLinks << QStringList{QStringLiteral("--after"), QStringLiteral("0")};
    QTest::newRow("a missing file") << QByteArray() << QStringList{};
}

void TestCliValues::addPrintsTheIndexTheNextListShows()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, where);
    if (!file.isNull())
        QVERIFY(writeAll(m_cli.fileName, file));
    const CliRun added = run(QStringList{QStringLiteral("add"), QStringLiteral("https://added.example/"),
                                         QStringLiteral("Added")}
                             + where);
    QCOMPARE(added.err, QByteArray());
    QCOMPARE(added.status, 0);
    const int index = printedIndex(added.out);
    QVERIFY2(index > 0, added.out.constData());

    const CliRun listed = run({QStringLiteral("list"), QStringLiteral("--json")});
    QCOMPARE(listed.status, 0);
    const QList<Listed> rows = parseJson(listed.out);
    QVERIFY(index < rows.size());
    QCOMPARE(rows[index], (Listed{index, QStringLiteral("Added"), QStringLiteral("https://added.example/")}));
    QCOMPARE(rows[0].url, QString::fromLatin1(anchor().mid(anchor().indexOf('|') + 1)));
    // Written so: the list is the file, nothing left to repair.
    const QByteArray written = readAll(m_cli.fileName);
    QVERIFY2(written.startsWith(anchor() + "\r\n") || written.startsWith(Utf8Bom + anchor() + "\r\n"), written);
    QCOMPARE(dialogRows(m_cli.path(QStringLiteral("copy.dat")), readAll(m_cli.fileName)), rows);
}

void TestCliValues::readsLeaveTheFileAsItWas_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::newRow("list") << QStringList{QStringLiteral("list")} << 0;
    QTest::newRow("list --json") << QStringList{QStringLiteral("list"), QStringLiteral("--json")} << 0;
    QTest::newRow("find") << QStringList{QStringLiteral("find"), QStringLiteral("ftp")} << 0;
    QTest::newRow("find, nothing found") << QStringList{QStringLiteral("find"), QStringLiteral("zzz")} << 1;
    QTest::newRow("export to stdout") << QStringList{QStringLiteral("export")} << 0;
    QTest::newRow("export to a file")
        << QStringList{QStringLiteral("export"), QStringLiteral("%OUT/links.html")} << 0;
    // An FTP link is not tried: no network.
    QTest::newRow("check without --fix-redirects") << QStringList{QStringLiteral("check"), QStringLiteral("3")} << 0;
    QTest::newRow("import --dry-run")
        << QStringList{QStringLiteral("import"), QStringLiteral(TOLVANE_TEST_DATA "/bookmarks/chromium.html"),
                       QStringLiteral("--dry-run")}
        << 0;
    QTest::newRow("a refused add") << QStringList{QStringLiteral("add"), QString()} << 1;
    QTest::newRow("an edit of no link") << QStringList{QStringLiteral("edit"), QStringLiteral("9"),
                                                       QStringLiteral("--description"), QStringLiteral("x")}
                                        << 1;
}

void TestCliValues::readsLeaveTheFileAsItWas()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    const QString out = m_cli.path(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(out));
    arguments.replaceInStrings(QStringLiteral("%OUT"), out);
    for (const QByteArray &file : {HandMade, QByteArray("Caf\xe9|http://caf\xe9.example/\rx|y\rFTP|ftp://x.example/"),
                                   TwoLinks + "FTP|ftp://ftp.example.org/\r\n"}) {
        QVERIFY(writeAll(m_cli.fileName, file));
        struct stat before {};
        QCOMPARE(::stat(QFile::encodeName(m_cli.fileName).constData(), &before), 0);
        const QStringList around = entriesOf(QFileInfo(m_cli.fileName).path());

        const CliRun result = run(arguments);
        QCOMPARE(result.status, status);
        QCOMPARE(readAll(m_cli.fileName), file);
        struct stat after {};
        QCOMPARE(::stat(QFile::encodeName(m_cli.fileName).constData(), &after), 0);
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
        QCOMPARE(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        // No lock, no save left beside it.
        QCOMPARE(entriesOf(QFileInfo(m_cli.fileName).path()), around);
    }
}

void TestCliValues::readsShowTheDialogsRows_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("made by hand") << HandMade;
    QTest::newRow("an empty first line, lone CRs") << QByteArray("\rQt|https://doc.qt.io/\rbare\r");
    QTest::newRow("byte-order mark, Windows-1252, no anchor")
        << QByteArray("\xef\xbb\xbf" "Caf\xe9|http://caf\xe9.example/\r\nQt|https://doc.qt.io/");
    QTest::newRow("the anchor on top") << TwoLinks;
    QTest::newRow("empty") << QByteArray("");
}

void TestCliValues::readsShowTheDialogsRows()
{
    QFETCH(QByteArray, file);
    const QList<Listed> shown = dialogRows(m_cli.path(QStringLiteral("copy.dat")), file);
    QVERIFY(writeAll(m_cli.fileName, file));
    const CliRun listed = run({QStringLiteral("list"), QStringLiteral("--json")});
    QCOMPARE(listed.status, 0);
    QCOMPARE(parseJson(listed.out), shown);

    // find and export count the same rows.
    const CliRun found = run({QStringLiteral("find"), QStringLiteral("qt"), QStringLiteral("--json")});
    QList<Listed> withQt;
    for (const Listed &row : shown) {
        if (row.description.contains(QLatin1String("qt"), Qt::CaseInsensitive)
            || row.url.contains(QLatin1String("qt"), Qt::CaseInsensitive))
            withQt.append(row);
    }
    QCOMPARE(parseJson(found.out), withQt);
    const CliRun exported = run({QStringLiteral("export"), m_cli.path(QStringLiteral("links.html"))});
    QCOMPARE(exported.status, 0);
    QVERIFY2(exported.out.startsWith(QByteArray::number(shown.size()) + " links written"), exported.out.constData());
    QCOMPARE(readAll(m_cli.fileName), file);
}

void TestCliValues::aMissingFileIsReadNotMade()
{
    // The user's file, which starts as the team list: read, neither it nor
    // its folder is made; the first change makes both.
    const QString team = m_cli.path(QStringLiteral("config/tolvane/VdTolvane.dat"));
    QVERIFY(QDir().mkpath(QFileInfo(team).path()));
    const QByteArray teamList = "Team|http://team.example/\nhttp://bare.team.example/\n";
    QVERIFY(writeAll(team, teamList));
    const QString users = m_cli.path(QStringLiteral("data/tolvane/VdTolvane.dat"));
    for (const QStringList &read : {QStringList{QStringLiteral("list"), QStringLiteral("--json")},
                                    QStringList{QStringLiteral("find"), QStringLiteral("team")},
                                    QStringList{QStringLiteral("export")},
                                    QStringList{QStringLiteral("open"), QStringLiteral("1")}}) {
        const CliRun result = m_cli.run(read);
        QVERIFY2(result.status == 0, result.err.constData());
        QVERIFY2(!QFileInfo::exists(m_cli.path(QStringLiteral("data"))), qPrintable(read.join(u' ')));
    }
    const CliRun listed = m_cli.run({QStringLiteral("list"), QStringLiteral("--json")});
    QCOMPARE(parseJson(listed.out), dialogRows(m_cli.path(QStringLiteral("copy.dat")), teamList));

    const CliRun added = m_cli.run({QStringLiteral("add"), QStringLiteral("http://mine.example/"), QStringLiteral("Mine")});
    QCOMPARE(added.status, 0);
    QCOMPARE(printedIndex(added.out), 3);
    QCOMPARE(readAll(users),
             withAnchor("Team|http://team.example/\r\n|http://bare.team.example/\r\nMine|http://mine.example/\r\n"));
    QCOMPARE(readAll(team), teamList);
}

void TestCliValues::theFirstWriteRepairsAsTheDialogDoes_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<LinkEdit>("edit"); // the same change made in the dialog
    const LinkEdit insert = LinkEdit::append(99, {"New", "https://new.example/"});
    const QStringList add{QStringLiteral("add"), QStringLiteral("https://new.example/"), QStringLiteral("New")};
    QTest::newRow("add to a file made by hand") << HandMade << add << insert;
    QTest::newRow("add to a file with a lone CR at its end") << QByteArray("a|b\rc|d\r") << add << insert;
    QTest::newRow("add to a Windows-1252 file with a byte-order mark")
        << QByteArray("\xef\xbb\xbf" "Caf\xe9|http://x/\n") << add << insert;
    const LinkEdit remove = LinkEdit::remove(2, {"", "https://bare.example/"}, {"Qt", "https://doc.qt.io/"});
    QTest::newRow("rm in a file made by hand")
        << HandMade << QStringList{QStringLiteral("rm"), QStringLiteral("2")} << remove;
}

void TestCliValues::theFirstWriteRepairsAsTheDialogDoes()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, arguments);
    QFETCH(LinkEdit, edit);
    const QByteArray expected = afterDialogSaves(m_cli.path(QStringLiteral("copy.dat")), file, edit);
    QVERIFY2(expected.startsWith(anchor()) || expected.startsWith(Utf8Bom + anchor()), expected);
    QVERIFY(writeAll(m_cli.fileName, file));
    const CliRun result = run(arguments);
    QCOMPARE(result.err, QByteArray());
    QCOMPARE(result.status, 0);
    QCOMPARE(readAll(m_cli.fileName), expected);
}

QTEST_GUILESS_MAIN(TestCliValues)
#include "tst_clivalues.moc"
