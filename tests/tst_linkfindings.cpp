// The findings of link checks as the store keeps them: each line's bytes and
// what was found, whatever the bytes; one file for each links file in the
// user's state folder; a re-check replacing what it checked; and the files a
// hostile or broken state folder holds instead, read within a bound or not
// at all, never waited on.
#include "findingsfiles.h"
#include "linkfiles.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <sys/stat.h>

namespace {

LinkEntries entriesOf(const QByteArray &bytes)
{
    LinkEntries entries;
    ParseLinks(bytes, &entries);
    return entries;
}

} // namespace

class TestLinkFindings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void keepsEachLineAsItsBytes_data();
    void keepsEachLineAsItsBytes();
    void findsOnlyTheExactLine();
    void aCheckReplacesWhatItChecked();
    void linesTheListNoLongerHoldsGo();
    void oneFileForEachLinksFile();
    void stateFolderFollowsXdg_data();
    void stateFolderFollowsXdg();
    void writingNeverTouchesTheLinksFile();
    void aStateFolderThatCannotBeMadeIsSaid();
    void hostileFilesAreReadWithinABound_data();
    void hostileFilesAreReadWithinABound();
    void keepsWhatFitsTheLimits();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_links;
    QString m_state;
};

void TestLinkFindings::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_links = m_dir->filePath(QStringLiteral("VdTolvane.dat"));
    m_state = m_dir->filePath(QStringLiteral("state"));
    qputenv("XDG_STATE_HOME", QFile::encodeName(m_state));
}

void TestLinkFindings::cleanup()
{
    qunsetenv("XDG_STATE_HOME");
    m_dir.reset();
}

void TestLinkFindings::keepsEachLineAsItsBytes_data()
{
    QTest::addColumn<LinkFinding>("kept");
    QTest::addColumn<QString>("detailRead");

    QTest::newRow("plain") << dead("Qt docs", "https://doc.qt.io/") << QStringLiteral("HTTP 404 Not Found");
    QTest::newRow("moved, UTF-8")
        << moved("Caf\xc3\xa9 \xe2\x98\x95", "https://caf\xc3\xa9.example/men\xc3\xbc?a=1&b=%20#top",
                 "https://xn--caf-dma.example/")
        << QStringLiteral("https://xn--caf-dma.example/");
    QTest::newRow("Windows-1252 bytes") << dead("Caf\xe9", "http://caf\xe9.example/", QStringLiteral("timeout"))
                                        << QStringLiteral("timeout");
    QTest::newRow("what the file format uses: tabs, %, #, a bar in the URL")
        << dead("50% off\t#1", "http://x.example/%41%%25|\t", QStringLiteral("connection refused"))
        << QStringLiteral("connection refused");
    QTest::newRow("no description, blanks around") << dead("", " http://bare.example/ ") << QStringLiteral("HTTP 404 Not Found");
    QTest::newRow("a reason with a line break and an escape: shown, never obeyed")
        << dead("A", "http://a.example/", QStringLiteral("first\nsecond \x1b[2J"))
        << QStringLiteral("first\uFFFDsecond \uFFFD[2J");
    QTest::newRow("the longest URL") << dead("Long", "http://long.example/" + QByteArray(65000, 'x'))
                                     << QStringLiteral("HTTP 404 Not Found");
}

void TestLinkFindings::keepsEachLineAsItsBytes()
{
    QFETCH(LinkFinding, kept);
    QFETCH(QString, detailRead);

    QVERIFY(writeFindings(m_links, {kept}));
    QString problem;
    const LinkFindings read = LinkFindings::read(m_links, &problem);
    QCOMPARE(problem, QString());
    QCOMPARE(read.count(), 1);
    const LinkFinding *found = read.find(kept.line.description, kept.line.url);
    QVERIFY(found);
    QCOMPARE(found->kind, kept.kind);
    QCOMPARE(found->line, kept.line);
    QCOMPARE(found->detail, detailRead);
    QCOMPARE(found->checked, kept.checked);
    QCOMPARE(found->checked.timeSpec(), Qt::UTC);
    // Text a person can read, whole lines only.
    const QByteArray text = readAll(LinkFindingsFileName(m_links));
    QVERIFY(text.endsWith('\n'));
    for (const char c : text)
        QVERIFY2(c == '\n' || c == '\t' || (c >= 0x20 && c < 0x7F), text.left(200).constData());
}

void TestLinkFindings::findsOnlyTheExactLine()
{
    QVERIFY(writeFindings(m_links, {dead("One", "http://one.example/"), moved("Two", "http://two.example/a", "http://two.example/b"),
                                    dead("Two again", "http://two.example/a", QStringLiteral("timeout"))}));
    const LinkFindings read = LinkFindings::read(m_links);
    QCOMPARE(read.count(), 3);
    QVERIFY(read.find("One", "http://one.example/"));
    QCOMPARE(read.find("Two", "http://two.example/a")->kind, LinkFinding::Kind::Moved);
    QCOMPARE(read.find("Two again", "http://two.example/a")->detail, QStringLiteral("timeout"));
    // A line edited in any way is another line.
    for (const auto &[description, url] : std::vector<std::pair<std::string_view, std::string_view>>{
             {"one", "http://one.example/"},
             {"One", "http://one.example"},
             {"One", "http://one.example//"},
             {"One ", "http://one.example/"},
             {"One", "http://One.example/"},
             {"", "http://one.example/"},
             {"Two", "http://two.example/b"},
             {"Three", "http://two.example/a"}})
        QVERIFY2(!read.find(description, url), std::string(description).append("|").append(url).c_str());
}

void TestLinkFindings::aCheckReplacesWhatItChecked()
{
    QVERIFY(writeFindings(m_links, {dead("A", "http://a.example/"), moved("B", "http://b.example/", "http://b.example/new"),
                                    dead("C", "http://c.example/", QStringLiteral("timeout"))}));
    LinkFindings findings = LinkFindings::read(m_links);
    // A checked fine, B dead now, D newly dead; C not checked this time.
    LinkFinding bDead = dead("B", "http://b.example/", QStringLiteral("HTTP 410 Gone"));
    bDead.checked = checkedAt(18);
    LinkFinding dDead = dead("D", "http://d.example/", QStringLiteral("connection refused"));
    dDead.checked = checkedAt(18);
    findings.replace({{"A", "http://a.example/"}, {"B", "http://b.example/"}, {"D", "http://d.example/"}}, {bDead, dDead});
    QString error;
    QVERIFY2(findings.write(m_links, &error), qPrintable(error));

    const LinkFindings read = LinkFindings::read(m_links);
    QCOMPARE(describedFindings(read.all()), (QStringList{QStringLiteral("dead B|http://b.example/ HTTP 410 Gone 2025-01-31T18:05:09Z"),
                                                  QStringLiteral("dead D|http://d.example/ connection refused 2025-01-31T18:05:09Z"),
                                                  QStringLiteral("dead C|http://c.example/ timeout 2025-01-31T16:05:09Z")}));
}

void TestLinkFindings::linesTheListNoLongerHoldsGo()
{
    LinkFindings findings;
    findings.replace({}, {dead("Kept", "http://kept.example/"), dead("Edited", "http://edited.example/"),
                          moved("Moved away", "http://moved.example/", "http://elsewhere.example/"),
                          dead("Removed", "http://removed.example/")});
    // One line's description edited, one line moved to another row, one gone.
    findings.keepOnlyLinesOf(entriesOf(anchor() + "\r\nMoved away|http://moved.example/\r\nKept|http://kept.example/\r\n"
                                                  "Edited!|http://edited.example/\r\n"));
    QCOMPARE(describedFindings(findings.all()),
             (QStringList{QStringLiteral("dead Kept|http://kept.example/ HTTP 404 Not Found 2025-01-31T16:05:09Z"),
                          QStringLiteral("moved Moved away|http://moved.example/ http://elsewhere.example/ "
                                         "2025-01-31T16:05:09Z")}));
}

void TestLinkFindings::oneFileForEachLinksFile()
{
    const QString other = m_dir->filePath(QStringLiteral("team/VdTolvane.dat"));
    QVERIFY(QDir().mkpath(QFileInfo(other).absolutePath()));
    QVERIFY(writeAll(m_links, anchor() + "\r\n"));
    QVERIFY(writeFindings(m_links, {dead("Mine", "http://mine.example/")}));
    QVERIFY(writeFindings(other, {dead("Team's", "http://team.example/")}));

    QVERIFY(LinkFindingsFileName(m_links) != LinkFindingsFileName(other));
    QVERIFY(LinkFindingsFileName(m_links).startsWith(m_state + QStringLiteral("/tolvane/")));
    QCOMPARE(describedFindings(LinkFindings::read(m_links).all()).size(), 1);
    QVERIFY(LinkFindings::read(m_links).find("Mine", "http://mine.example/"));
    QVERIFY(LinkFindings::read(other).find("Team's", "http://team.example/"));
    QVERIFY(!LinkFindings::read(other).find("Mine", "http://mine.example/"));

    // The same file by another name is the same file.
    const QString link = m_dir->filePath(QStringLiteral("link.dat"));
    QVERIFY(QFile::link(m_links, link));
    QVERIFY(LinkFindings::read(link).find("Mine", "http://mine.example/"));
    QVERIFY(LinkFindings::read(m_dir->filePath(QStringLiteral("team/../VdTolvane.dat"))).find("Mine", "http://mine.example/"));
}

void TestLinkFindings::stateFolderFollowsXdg_data()
{
    QTest::addColumn<QByteArray>("stateHome"); // "-": unset
    QTest::addColumn<QString>("folder");       // under the test's folder
    QTest::newRow("XDG_STATE_HOME") << QByteArray("xdg-state") << QStringLiteral("xdg-state/tolvane");
    QTest::newRow("unset: ~/.local/state") << QByteArray("-") << QStringLiteral("home/.local/state/tolvane");
    QTest::newRow("empty: ~/.local/state") << QByteArray() << QStringLiteral("home/.local/state/tolvane");
    QTest::newRow("relative: ignored") << QByteArray("relative/state") << QStringLiteral("home/.local/state/tolvane");
}

void TestLinkFindings::stateFolderFollowsXdg()
{
    QFETCH(QByteArray, stateHome);
    QFETCH(QString, folder);
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(m_dir->filePath(QStringLiteral("home"))));
    if (stateHome == "-")
        qunsetenv("XDG_STATE_HOME");
    else if (stateHome.isEmpty() || stateHome.startsWith("relative"))
        qputenv("XDG_STATE_HOME", stateHome);
    else
        qputenv("XDG_STATE_HOME", QFile::encodeName(m_dir->filePath(QString::fromLatin1(stateHome))));

    const bool written = writeFindings(m_links, {dead("A", "http://a.example/")});
    const QString fileName = LinkFindingsFileName(m_links);
    const bool read = LinkFindings::read(m_links).count() == 1;
    qputenv("HOME", home);
    QVERIFY(written);
    QVERIFY(read);
    QCOMPARE(QFileInfo(fileName).absolutePath(), m_dir->filePath(folder));
    // The state folder is the user's alone (the XDG rules ask 0700).
    struct stat status {};
    QCOMPARE(::stat(QFile::encodeName(QFileInfo(fileName).absolutePath()).constData(), &status), 0);
    QCOMPARE(status.st_mode & 0777, mode_t(0700));
}

void TestLinkFindings::writingNeverTouchesTheLinksFile()
{
    // A links file not there yet stays not there.
    QVERIFY(writeFindings(m_links, {dead("A", "http://a.example/")}));
    QVERIFY(!QFileInfo::exists(m_links));

    const QByteArray links = anchor() + "\r\nA|http://a.example/\r\n";
    QVERIFY(writeAll(m_links, links));
    struct stat before {};
    QCOMPARE(::stat(QFile::encodeName(m_links).constData(), &before), 0);
    QVERIFY(writeFindings(m_links, {dead("A", "http://a.example/")}));
    struct stat after {};
    QCOMPARE(::stat(QFile::encodeName(m_links).constData(), &after), 0);
    QCOMPARE(readAll(m_links), links);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    QCOMPARE(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    // Nor anything else beside it.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{QStringLiteral("VdTolvane.dat")});
}

void TestLinkFindings::aStateFolderThatCannotBeMadeIsSaid()
{
    QVERIFY(writeAll(m_state, "a file where the state folder would be"));
    LinkFindings findings;
    findings.replace({}, {dead("A", "http://a.example/")});
    QString error;
    QVERIFY(!findings.write(m_links, &error));
    QVERIFY2(error.contains(LinkFindingsFileName(m_links)), qPrintable(error));
    QVERIFY2(error.contains(QLatin1String("Not a directory")) || error.contains(QLatin1String("File exists")),
             qPrintable(error));
    QCOMPARE(readAll(m_state), QByteArray("a file where the state folder would be"));
}

void TestLinkFindings::hostileFilesAreReadWithinABound_data()
{
    QTest::addColumn<FindingsSetup>("setup");
    QTest::addColumn<int>("kept");
    const std::vector<LinkFinding> found{dead("One", "http://one.example/"), dead("Two", "http://two.example/"),
                                         moved("Three", "http://three.example/", "http://3.example/")};
    for (const HostileFindings &row : hostileFindingsFiles(found))
        QTest::newRow(row.name) << row.setup << row.kept;
}

void TestLinkFindings::hostileFilesAreReadWithinABound()
{
    QFETCH(FindingsSetup, setup);
    QFETCH(int, kept);
    QVERIFY(setup(m_links));

    QString problem;
    const LinkFindings read = LinkFindings::read(m_links, &problem);
    QCOMPARE(read.count(), kept);
    if (kept == 0)
        QVERIFY(!problem.isEmpty());
    const QStringList expected = describedFindings({dead("One", "http://one.example/"), dead("Two", "http://two.example/"),
                                            moved("Three", "http://three.example/", "http://3.example/")})
                                     .mid(0, kept);
    QCOMPARE(describedFindings(read.all()), expected);
}

void TestLinkFindings::keepsWhatFitsTheLimits()
{
    // More findings than are kept: the newest stay.
    std::vector<LinkFinding> many;
    for (qsizetype i = 0; i < LinkFindings::MaxCount + 10; ++i)
        many.push_back(dead("Link " + QByteArray::number(i), "http://many.example/" + QByteArray::number(i)));
    LinkFindings findings;
    findings.replace({}, many);
    QCOMPARE(findings.count(), LinkFindings::MaxCount);
    QVERIFY(findings.find("Link 0", "http://many.example/0"));
    QVERIFY(!findings.find("Link 20005", "http://many.example/20005"));

    // Findings larger than a file may be: those that fit, from the first.
    std::vector<LinkFinding> large;
    for (int i = 0; i < 40; ++i)
        large.push_back(dead("Large " + QByteArray::number(i), "http://large.example/" + QByteArray(50000, '\xe9')
                                                                   + QByteArray::number(i)));
    QVERIFY(writeFindings(m_links, large));
    QVERIFY(QFileInfo(LinkFindingsFileName(m_links)).size() <= LinkFindings::MaxFileSize);
    const LinkFindings read = LinkFindings::read(m_links);
    QVERIFY(read.count() > 10);
    QVERIFY(read.count() < 40);
    QCOMPARE(describedFindings(read.all()), describedFindings(std::vector<LinkFinding>(large.begin(), large.begin() + read.count())));
}

QTEST_GUILESS_MAIN(TestLinkFindings)
#include "tst_linkfindings.moc"
