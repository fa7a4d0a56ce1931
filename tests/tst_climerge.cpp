// One list on several machines, from the terminal: git merging two branches
// of a links file through `tolvane merge` (the same merge whichever branch
// is ours, edits found as edits), the union without a base, each
// sync tool's conflict copies found and merged in, a copy that cannot be
// merged kept, and a merge killed at any moment losing nothing.
#include "filesetups.h"
#include "linkfiles.h"
#include "mergecases.h"
#include "tolvanecli.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>

#include <csignal>
#include <thread>

#include <unistd.h>

namespace {

// "word|https://word.example/" for each word, below the anchor, as a file
// holds them.
QByteArray list(const QByteArrayList &words)
{
    QByteArray bytes = anchor() + "\r\n";
    for (const QByteArray &word : words)
        bytes += word + "|https://" + word.toLower() + ".example/\r\n";
    return bytes;
}

QByteArray record(const QByteArray &word)
{
    // The same link as the command prints it: description and address separated by a tab.
    return word + "\thttps://" + word.toLower() + ".example/";
}

// The entries of a links file, each line once with its count.
QMap<QByteArray, int> countsOf(const QByteArray &bytes)
{
    // Lines are trimmed, so CRLF's \r and blank lines do not count. A link written twice gets
    // count 2, so comparing maps catches duplicates while ignoring order.
    QMap<QByteArray, int> counts;
    for (const QByteArray &line : bytes.split('\n')) {
        if (!line.trimmed().isEmpty())
            ++counts[line.trimmed()];
    }
    return counts;
}

QByteArray line(const QByteArray &word)
{
    // A file's line without its CRLF, as countsOf keys it.
    return word + "|https://" + word.toLower() + ".example/";
}

// Random bytes, the same each run.
QByteArray noise(qsizetype size)
{
    // The fixed seed 17 is what makes the bytes repeat. Every byte of the uninitialized array is
    // overwritten.
    QRandomGenerator draw(17);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &byte : bytes)
        byte = char(draw.bounded(256));
    return bytes;
}

// Conflict copies of VdTolvane.dat, named as three sync tools name them. The merge test below uses
// all three at once.
const QString SyncthingCopy = QStringLiteral("VdTolvane.sync-conflict-20261213-065400-ABCDEFG.dat");
const QString NextcloudCopy = QStringLiteral("VdTolvane (conflicted copy 2026-12-13 065400).dat");
const QString DropboxCopy = QStringLiteral("VdTolvane (Ann's conflicted copy 2026-12-13).dat");

// What a merge's first line says it changed, as "added=1 edited=2 both=1"
// ("both" counting links edited differently on both sides).
QString changesPrinted(const QByteArray &out)
{
    // Only the first line counts. Each kind present becomes kind=count, in the fixed order added,
    // removed, edited, moved, then both. For example, "Merged: 1 added, 2 edited." gives "added=1
    // edited=2".
    const QString summary = QString::fromUtf8(out.left(out.indexOf('\n')));
    QStringList changes;
    for (const char *kind : {"added", "removed", "edited", "moved"}) {
        const QRegularExpressionMatch count =
            QRegularExpression(QStringLiteral("(\\d+) %1[,.]").arg(QLatin1String(kind))).match(summary);
        if (count.hasMatch())
            changes << QStringLiteral("%1=%2").arg(QLatin1String(kind), count.captured(1));
    }
    const QRegularExpressionMatch both =
        QRegularExpression(QStringLiteral("(\\d+) links? (?:was|were) edited differently")).match(summary);
    if (both.hasMatch())
        changes << QStringLiteral("both=%1").arg(both.captured(1));
    return changes.join(QLatin1Char(' '));
}

// A command's words, split at blanks.
QStringList arguments(const char *words)
{
    // Splits at every single space with no quoting. An argument with a space inside must be
    // appended on its own, as the driver command is below.
    return QString::fromUtf8(words).split(QLatin1Char(' '));
}

} // namespace

class TestCliMerge : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void conflictCopiesAreFoundByTheirToolsNames_data();
    void conflictCopiesAreFoundByTheirToolsNames();
    void mergesEveryCopyOnceAndRemovesIt();
    void copyThatCannotBeMergedStaysWithTheReason();
    void copyThatIsNoListOfLinksStays_data();
    void copyThatIsNoListOfLinksStays();
    void mergeAgainstBaseOrAsUnion_data();
    void mergeAgainstBaseOrAsUnion();
    void mergesTheSameWhicheverSideIsOurs_data();
    void mergesTheSameWhicheverSideIsOurs();
    void mergeRefusesBadCalls_data();
    void mergeRefusesBadCalls();
    void gitMergesBranchesThroughTheDriver_data();
    void gitMergesBranchesThroughTheDriver();
    void killedMergeLosesNothing();

private:
    TolvaneCli m_cli;
};

void TestCliMerge::init()
{
    QVERIFY(m_cli.setUp());
}

void TestCliMerge::conflictCopiesAreFoundByTheirToolsNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("tool"); // empty: not a conflict copy

    QTest::newRow("syncthing") << SyncthingCopy << QStringLiteral("Syncthing");
    QTest::newRow("nextcloud") << NextcloudCopy << QStringLiteral("Nextcloud or ownCloud");
    QTest::newRow("nextcloud with user") << QStringLiteral("VdTolvane (conflicted copy ann 2026-12-13 065400).dat")
                                         << QStringLiteral("Nextcloud or ownCloud");
    QTest::newRow("older owncloud") << QStringLiteral("VdTolvane_conflict-20261213-065400.dat") << QStringLiteral("ownCloud");
    QTest::newRow("dropbox") << DropboxCopy << QStringLiteral("Dropbox");
    QTest::newRow("dropbox, second of a day") << QStringLiteral("VdTolvane (Ann's conflicted copy 2026-12-13 (1)).dat") << QStringLiteral("Dropbox");
    // Names that must not count: a copy of another file, a date one digit short, a temporary with
    // a suffix after .dat, no date, another extension, and a backup.
    QTest::newRow("another file's copy") << QStringLiteral("Other.sync-conflict-20261213-065400-ABCDEFG.dat") << QStringLiteral("");
    QTest::newRow("syncthing, short date") << QStringLiteral("VdTolvane.sync-conflict-2026121-065400-ABCDEFG.dat") << QStringLiteral("");
    QTest::newRow("syncthing's temporary") << QStringLiteral("VdTolvane.sync-conflict-20261213-065400-ABCDEFG.dat.tmp") << QStringLiteral("");
    QTest::newRow("no date") << QStringLiteral("VdTolvane (conflicted copy).dat") << QStringLiteral("");
    QTest::newRow("other extension") << QStringLiteral("VdTolvane (Ann's conflicted copy 2026-12-13).txt") << QStringLiteral("");
    QTest::newRow("a backup") << QStringLiteral("VdTolvane.dat.bak") << QStringLiteral("");
    // The dot in VdTolvane.dat must match only a dot, not any character.
    QTest::newRow("pattern characters") << QStringLiteral("VdTolvaneXdat (conflicted copy 2026-12-13 065400).dat") << QStringLiteral("");
}

void TestCliMerge::conflictCopiesAreFoundByTheirToolsNames()
{
    QFETCH(QString, name);
    QFETCH(QString, tool);
    // The list holds Kept, and the candidate copy holds Kept and Extra, so a copy that is found
    // has exactly one link to add.
    QVERIFY(writeAll(m_cli.fileName, list({"Kept"})));
    QVERIFY(writeAll(m_cli.path(name), list({"Kept", "Extra"})));

    const CliRun run = m_cli.run(m_cli.withFile({QStringLiteral("conflicts")}));
    // Not a copy: status 1, nothing on stdout, and the reason on stderr.
    if (tool.isEmpty()) {
        QCOMPARE(run.status, 1);
        QCOMPARE(run.out, QByteArray());
        QVERIFY2(run.err.contains("No conflict copies"), run.err);
    } else {
        QCOMPARE(run.status, 0);
        // A copy that is found: its native path, the tool's name and the count, then one add
        // record per link.
        QCOMPARE(run.out, (QDir::toNativeSeparators(m_cli.path(name)) + QStringLiteral(" (") + tool + QStringLiteral("): 1 link to add\n")).toUtf8()
                              + "add\t" + record("Extra") + "\n");
    }
    // Listing changes nothing.
    QCOMPARE(readAll(m_cli.fileName), list({"Kept"}));
    QVERIFY(QFileInfo::exists(m_cli.path(name)));
}

void TestCliMerge::mergesEveryCopyOnceAndRemovesIt()
{
    const QByteArray ours = list({"Old", "Ours"});
    QVERIFY(writeAll(m_cli.fileName, ours));
    // Each machine added its own link; one also removed Old, which a union
    // keeps; two added the same link.
    QVERIFY(writeAll(m_cli.path(SyncthingCopy), list({"Syncthing", "Both"})));
    QVERIFY(writeAll(m_cli.path(NextcloudCopy), list({"Old", "Nextcloud", "Both"})));
    QVERIFY(writeAll(m_cli.path(DropboxCopy), list({"Old", "Ours", "Dropbox"})));

    // One run merges all three copies, printing one "Merged: " line for each.
    CliRun run = m_cli.run(m_cli.withFile({QStringLiteral("conflicts"), QStringLiteral("--merge")}));
    QCOMPARE(run.status, 0);
    QVERIFY2(run.err.isEmpty(), run.err);
    QCOMPARE(run.out.count("Merged: "), 3);
    const QByteArray merged = readAll(m_cli.fileName);
    // Each link once. Old is kept although one copy dropped it, Both appears once although two
    // copies added it, and the anchor is counted too.
    QMap<QByteArray, int> expected;
    for (const QByteArray word : {"Old", "Ours", "Syncthing", "Both", "Nextcloud", "Dropbox"})
        expected[line(word)] = 1;
    expected[anchor()] = 1;
    QCOMPARE(countsOf(merged), expected);
    // The anchor stays first.
    QVERIFY(merged.startsWith(anchor() + "\r\n"));
    // Each merged copy is deleted.
    for (const QString &copy : {SyncthingCopy, NextcloudCopy, DropboxCopy})
        QVERIFY2(!QFileInfo::exists(m_cli.path(copy)), qPrintable(copy));

    // The same copy again (a sync tool bringing it back) adds nothing, and
    // goes too.
    QVERIFY(writeAll(m_cli.path(NextcloudCopy), list({"Old", "Nextcloud", "Both"})));
    run = m_cli.run(m_cli.withFile({QStringLiteral("conflicts"), QStringLiteral("--merge")}));
    QCOMPARE(run.status, 0);
    // Its links are all in the list already. So there is nothing to merge, the file stays byte for
    // byte as before, and the copy is deleted all the same.
    QVERIFY2(run.out.contains("Nothing to merge"), run.out);
    QCOMPARE(readAll(m_cli.fileName), merged);
    QVERIFY(!QFileInfo::exists(m_cli.path(NextcloudCopy)));

    // With no copies left, --merge still succeeds, while listing reports none with status 1.
    run = m_cli.run(m_cli.withFile({QStringLiteral("conflicts"), QStringLiteral("--merge")}));
    QCOMPARE(run.status, 0);
    QCOMPARE(m_cli.run(m_cli.withFile({QStringLiteral("conflicts")})).status, 1);
}

void TestCliMerge::copyThatCannotBeMergedStaysWithTheReason()
{
    // A Windows-1252 list cannot hold an emoji that a UTF-8 copy brings.
    const QByteArray ours = anchor() + "\r\nCaf\xe9|https://cafe.example/\r\n";
    QVERIFY(writeAll(m_cli.fileName, ours));
    const QByteArray unholdable = anchor() + "\r\nRocket \xf0\x9f\x9a\x80|https://rocket.example/\r\n";
    QVERIFY(writeAll(m_cli.path(SyncthingCopy), unholdable));
    // A second copy that can be merged, to show that one failure does not stop the rest.
    QVERIFY(writeAll(m_cli.path(DropboxCopy), list({"Dropbox"})));

    const CliRun run = m_cli.run(m_cli.withFile({QStringLiteral("conflicts"), QStringLiteral("--merge")}));
    // Status 2 because one copy stayed behind. Stderr names it and says it was kept, and its bytes
    // are unchanged.
    QCOMPARE(run.status, 2);
    QVERIFY2(run.err.contains(SyncthingCopy.toUtf8()) && run.err.contains("kept"), run.err);
    QCOMPARE(readAll(m_cli.path(SyncthingCopy)), unholdable);
    // The other copy is merged all the same, in the list's own encoding.
    QVERIFY(!QFileInfo::exists(m_cli.path(DropboxCopy)));
    // The merged link goes in at the end, CRLF included.
    QCOMPARE(readAll(m_cli.fileName), ours + line("Dropbox") + "\r\n");
}

void TestCliMerge::copyThatIsNoListOfLinksStays_data()
{
    QTest::addColumn<FileSetup>("copy");
    QTest::addColumn<QByteArray>("reason");

    // A file of someone else's, which a symbolic link named as a copy (or
    // swapped in for one after it was listed) would bring into the list.
    const QString secret = QDir::temp().filePath(QStringLiteral("tolvane-secret-") + QString::number(::getpid()));
    QTest::newRow("symbolic link to another file") << symlinkTo(secret) << QByteArray("it is a symbolic link");
    // ::link gives the copy a second name for the secret file, so the copy has more than one link.
    QTest::newRow("hard link to another file") << FileSetup([secret](const QString &fileName) {
        return ::link(QFile::encodeName(secret).constData(), QFile::encodeName(fileName).constData()) == 0;
    }) << QByteArray("other names (hard links)");
    QTest::newRow("FIFO") << fifoInItsPlace() << QByteArray("it is a pipe (FIFO)");
    QTest::newRow("folder") << folderInItsPlace() << QByteArray("it is a folder");
    // 200 KiB from noise(), the same bytes each run.
    QTest::newRow("random bytes") << fileHolding(noise(200 * 1024)) << QByteArray("no link the list could hold");
    QTest::newRow("a line with a NUL")
        << fileHolding(list({"Kept"}) + QByteArray("x\0\xff\xfe|garbage\r\n", 14)) << QByteArray("its line 3 is no link");
    // A line of the right shape whose address is refused, and reported like the NUL line.
    QTest::newRow("a javascript: link")
        << fileHolding(list({"Kept"}) + "Run|javascript:alert(1)\r\n") << QByteArray("its line 3 is no link");
}

void TestCliMerge::copyThatIsNoListOfLinksStays()
{
    QFETCH(FileSetup, copy);
    QFETCH(QByteArray, reason);
    const QString secret = QDir::temp().filePath(QStringLiteral("tolvane-secret-") + QString::number(::getpid()));
    // Given owner-only permissions. The scope guard removes it even when a QVERIFY returns early.
    QVERIFY(writeAll(secret, list({"Secret"})));
    QVERIFY(QFile::setPermissions(secret, QFile::ReadOwner | QFile::WriteOwner));
    const auto removeSecret = qScopeGuard([&secret] { QFile::remove(secret); });
    const QByteArray ours = list({"Kept"});
    QVERIFY(writeAll(m_cli.fileName, ours));
    // Each row's setup puts its kind of copy in place under the conflict copy's name.
    QVERIFY(copy(m_cli.path(SyncthingCopy)));
    QVERIFY(writeAll(m_cli.path(DropboxCopy), list({"Kept", "Dropbox"})));

    // Listed with the reason it stays, never passed over.
    const CliRun listed = m_cli.run(m_cli.withFile({QStringLiteral("conflicts")}));
    // The copy is listed with the tool's name and "cannot be merged", with the reason on stderr.
    QVERIFY2(listed.out.contains(SyncthingCopy.toUtf8() + " (Syncthing): cannot be merged"), listed.out);
    QVERIFY2(listed.err.contains(reason), listed.err);

    // Merged: the good copy goes in, this one stays as it was, and nothing of
    // it reaches the list.
    const CliRun merged = m_cli.run(m_cli.withFile({QStringLiteral("conflicts"), QStringLiteral("--merge")}));
    // Status 2 for the copy left behind, even though the other copy was merged.
    QCOMPARE(merged.status, 2);
    QVERIFY2(merged.err.contains(SyncthingCopy.toUtf8()) && merged.err.contains(reason), merged.err);
    QCOMPARE(readAll(m_cli.fileName), list({"Kept", "Dropbox"}));
    // A symbolic link left in place counts as staying on its own.
    QVERIFY(QFileInfo(m_cli.path(SyncthingCopy)).isSymLink() || QFileInfo::exists(m_cli.path(SyncthingCopy)));
    QVERIFY(!QFileInfo::exists(m_cli.path(DropboxCopy)));
    // The file the links point to is untouched.
    QCOMPARE(readAll(secret), list({"Secret"}));
}

void TestCliMerge::mergeAgainstBaseOrAsUnion_data()
{
    QTest::addColumn<QStringList>("arguments"); // BASE, OURS, THEIRS stand for the files
    QTest::addColumn<bool>("removedKept");

    // Three-way: Gone, removed by ours since the base, stays removed.
    QTest::newRow("three-way") << QStringList{QStringLiteral("BASE"), QStringLiteral("OURS"), QStringLiteral("THEIRS")} << false;
    // --no-base ignores even a base that is given, so the union keeps Gone.
    QTest::newRow("--no-base with a base") << QStringList{QStringLiteral("--no-base"), QStringLiteral("BASE"), QStringLiteral("OURS"), QStringLiteral("THEIRS")} << true;
    QTest::newRow("--no-base") << QStringList{QStringLiteral("--no-base"), QStringLiteral("OURS"), QStringLiteral("THEIRS")} << true;
    // An empty base name and a missing base file both fall back to the union.
    QTest::newRow("empty base name") << QStringList{QStringLiteral(""), QStringLiteral("OURS"), QStringLiteral("THEIRS")} << true;
    QTest::newRow("missing base") << QStringList{QStringLiteral("MISSING"), QStringLiteral("OURS"), QStringLiteral("THEIRS")} << true;
}

void TestCliMerge::mergeAgainstBaseOrAsUnion()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, removedKept);
    // Ours removed Gone and added Mine; theirs added Yours.
    QVERIFY(writeAll(m_cli.path(QStringLiteral("base.dat")), list({"Gone", "Stays"})));
    QVERIFY(writeAll(m_cli.path(QStringLiteral("ours.dat")), list({"Stays", "Mine"})));
    QVERIFY(writeAll(m_cli.path(QStringLiteral("theirs.dat")), list({"Gone", "Stays", "Yours"})));
    QStringList call{QStringLiteral("merge")};
    // Placeholders become paths in the test folder. Anything else, such as "--no-base" or an empty
    // string, is passed as it is.
    for (const QString &argument : arguments) {
        if (argument == QLatin1String("BASE"))
            call << m_cli.path(QStringLiteral("base.dat"));
        else if (argument == QLatin1String("OURS"))
            call << m_cli.path(QStringLiteral("ours.dat"));
        else if (argument == QLatin1String("THEIRS"))
            call << m_cli.path(QStringLiteral("theirs.dat"));
        else if (argument == QLatin1String("MISSING"))
            call << m_cli.path(QStringLiteral("missing.dat"));
        else
            call << argument;
    }

    const CliRun run = m_cli.run(call);
    QCOMPARE(run.status, 0);
    QVERIFY2(run.out.startsWith("Merged: "), run.out);
    // The result is written to ours.dat, the second file, as git expects from a merge driver.
    // theirs.dat must stay as it was.
    const QMap<QByteArray, int> merged = countsOf(readAll(m_cli.path(QStringLiteral("ours.dat"))));
    // Gone counts 1 under a union and 0 three-way. Stays, Mine and Yours appear once either way.
    QCOMPARE(merged.value(line("Gone")), removedKept ? 1 : 0);
    for (const QByteArray word : {"Stays", "Mine", "Yours"})
        QCOMPARE(merged.value(line(word)), 1);
    QCOMPARE(readAll(m_cli.path(QStringLiteral("theirs.dat"))), list({"Gone", "Stays", "Yours"}));
}

void TestCliMerge::mergesTheSameWhicheverSideIsOurs_data()
{
    addTwoWayMergeRows();
}

void TestCliMerge::mergesTheSameWhicheverSideIsOurs()
{
    QFETCH(QByteArray, base);
    QFETCH(QByteArray, ours);
    QFETCH(QByteArray, theirs);
    QFETCH(QByteArray, merged);
    QFETCH(QString, changes);
    QFETCH(QByteArrayList, editedOnBoth);
    const QString basePath = m_cli.path(QStringLiteral("base.dat"));
    const QString oursPath = m_cli.path(QStringLiteral("ours.dat"));
    const QString theirsPath = m_cli.path(QStringLiteral("theirs.dat"));
    // Each row's three versions are written fresh, so the row's expectations hold whatever the
    // previous row left.
    QVERIFY(writeAll(basePath, base) && writeAll(oursPath, ours) && writeAll(theirsPath, theirs));
    // As git calls its merge driver.
    const QStringList call{QStringLiteral("merge"), basePath, oursPath, theirsPath};

    CliRun run = m_cli.run(call);
    QCOMPARE(run.status, 0);
    QVERIFY2(run.err.isEmpty(), run.err);
    // The merge lands in ours; theirs is untouched.
    QCOMPARE(readAll(oursPath), merged);
    QCOMPARE(readAll(theirsPath), theirs);
    // changesPrinted reduces the summary line to its counts for the comparison.
    QCOMPARE(changesPrinted(run.out), changes);
    // Each version of a link edited on both sides, one record each, ours' first.
    QByteArrayList records;
    // Only the "both" records, in the order printed.
    for (const QByteArray &line : run.out.split('\n')) {
        if (line.startsWith("both\t"))
            records << line;
    }
    QByteArrayList expected;
    for (const QByteArray &version : editedOnBoth) {
        // Each expected version "description|address" is split at its first bar and becomes
        // "both\tdescription\taddress".
        const qsizetype bar = version.indexOf('|');
        expected << "both\t" + version.left(bar) + '\t' + version.mid(bar + 1);
    }
    QCOMPARE(records, expected);

    // Merged once more, as when git replays it: nothing left to merge.
    run = m_cli.run(call);
    QCOMPARE(run.status, 0);
    // The second run finds nothing new and leaves the merged file as it was.
    QVERIFY2(run.out.startsWith("Nothing to merge"), run.out);
    QCOMPARE(readAll(oursPath), merged);
}

void TestCliMerge::mergeRefusesBadCalls_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("error");

    // With only two files the call is refused, the message asking for three.
    QTest::newRow("two files") << QStringList{QStringLiteral("OURS"), QStringLiteral("THEIRS")} << QByteArray("three files");
    // A missing theirs is refused, unlike a missing base, which falls back to a union.
    QTest::newRow("missing theirs") << QStringList{QStringLiteral("BASE"), QStringLiteral("OURS"), QStringLiteral("MISSING")} << QByteArray("no such file");
    QTest::newRow("theirs is a folder") << QStringList{QStringLiteral("BASE"), QStringLiteral("OURS"), QStringLiteral("FOLDER")} << QByteArray("Could not read");
}

void TestCliMerge::mergeRefusesBadCalls()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, error);
    const QByteArray ours = list({"Mine"});
    QVERIFY(writeAll(m_cli.path(QStringLiteral("base.dat")), list({})));
    QVERIFY(writeAll(m_cli.path(QStringLiteral("ours.dat")), ours));
    QVERIFY(writeAll(m_cli.path(QStringLiteral("theirs.dat")), list({"Yours"})));
    QVERIFY(QDir().mkpath(m_cli.path(QStringLiteral("folder"))));
    QStringList call{QStringLiteral("merge")};
    for (const QString &argument : arguments) {
        // Any name that is not a placeholder maps to missing.dat.
        const char *name = argument == QLatin1String("BASE")     ? "base.dat"
                           : argument == QLatin1String("OURS")   ? "ours.dat"
                           : argument == QLatin1String("THEIRS") ? "theirs.dat"
                           : argument == QLatin1String("FOLDER") ? "folder"
                                                                 : "missing.dat";
        call << m_cli.path(QString::fromLatin1(name));
    }

    const CliRun run = m_cli.run(call);
    // Refused with status 2, and ours.dat unchanged.
    QCOMPARE(run.status, 2);
    QVERIFY2(run.err.contains(error), run.err);
    QCOMPARE(readAll(m_cli.path(QStringLiteral("ours.dat"))), ours);
}

void TestCliMerge::gitMergesBranchesThroughTheDriver_data()
{
    QTest::addColumn<bool>("withDriver");
    QTest::addColumn<int>("mergeStatus");

    // Without the driver, git's own merge stops on the two links added at
    // the same place: what the driver is for.
    QTest::newRow("git alone") << false << 1;
    QTest::newRow("with the driver") << true << 0;
}

void TestCliMerge::gitMergesBranchesThroughTheDriver()
{
    QFETCH(bool, withDriver);
    QFETCH(int, mergeStatus);
    // git is looked up on the PATH; without it the test fails with a message.
    const QString git = QStandardPaths::findExecutable(QStringLiteral("git"));
    QVERIFY2(!git.isEmpty(), "git is needed for this test");
    const QString repository = m_cli.path(QStringLiteral("dotfiles"));
    QVERIFY(QDir().mkpath(repository));
    QProcessEnvironment environment = m_cli.environment;
    // HOME points into the test folder and GIT_CONFIG_NOSYSTEM is set, so no user or system git
    // configuration reaches the repository. The name and email variables let commits be made with
    // no identity configured.
    environment.insert(QStringLiteral("HOME"), m_cli.path(QString()));
    environment.insert(QStringLiteral("GIT_CONFIG_NOSYSTEM"), QStringLiteral("1"));
    for (const char *name : {"GIT_AUTHOR_NAME", "GIT_COMMITTER_NAME"})
        environment.insert(QString::fromLatin1(name), QStringLiteral("Test"));
    for (const char *name : {"GIT_AUTHOR_EMAIL", "GIT_COMMITTER_EMAIL"})
        environment.insert(QString::fromLatin1(name), QStringLiteral("test@example.invalid"));
    // Returns git's exit code, or -1 on a 60 s timeout or a crash.
    const auto runGit = [&](const QStringList &arguments) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(repository);
        process.start(git, arguments);
        if (!process.waitForFinished(60000))
            return -1;
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    };
    const QString links = repository + QStringLiteral("/VdTolvane.dat");
    // commit -a takes only tracked files, so it works once the first commit has added the links
    // file.
    const auto commit = [&](const QByteArray &bytes) {
        return writeAll(links, bytes) && runGit(arguments("commit -q -a -m links")) == 0;
    };

    QCOMPARE(runGit(arguments("init -q -b main")), 0);
    if (withDriver) {
        // The two lines the README gives.
        QVERIFY(writeAll(repository + QStringLiteral("/.gitattributes"), "VdTolvane.dat merge=tolvane\n"));
        // The driver command goes in as one argument: the program's path in single quotes, then
        // merge with %O, %A and %B. git replaces these with the base, ours and theirs files.
        QCOMPARE(runGit(arguments("config merge.tolvane.driver")
                        << QLatin1Char('\'') + TolvaneCli::program() + QStringLiteral("' merge %O %A %B")),
                 0);
    }
    // Base commit A, B, C, D on main, then a laptop branch from it.
    QVERIFY(writeAll(links, list({"A", "B", "C", "D"})));
    QCOMPARE(runGit(arguments("add .")), 0);
    QCOMPARE(runGit(arguments("commit -q -m links")), 0);
    QCOMPARE(runGit(arguments("checkout -q -b laptop")), 0);
    QVERIFY(commit(list({"A", "B", "Laptop", "D"})));  // adds Laptop, removes C
    QCOMPARE(runGit(arguments("checkout -q main")), 0);
    QVERIFY(commit(list({"A", "B", "Desktop", "C"}))); // adds Desktop at the same place, removes D

    // git merge exits 1 on a conflict and 0 when the driver merged.
    QCOMPARE(runGit(arguments("merge -q --no-edit laptop")), mergeStatus);
    const QByteArray merged = readAll(links);
    if (mergeStatus != 0) {
        // git's own merge left conflict markers in the file.
        QVERIFY2(merged.contains("<<<<<<<"), merged);
        return;
    }
    // Both branches' additions and both removals are kept: A, B, Laptop and Desktop, each once.
    QMap<QByteArray, int> expected;
    for (const QByteArray word : {"A", "B", "Laptop", "Desktop"})
        expected[line(word)] = 1;
    expected[anchor()] = 1;
    QCOMPARE(countsOf(merged), expected);
    QVERIFY(merged.startsWith(anchor() + "\r\n"));
    // The merged file ends with CRLF.
    QVERIFY(merged.endsWith("\r\n"));
    // Merged and committed: nothing left for the user to do.
    QCOMPARE(runGit(arguments("diff --quiet HEAD")), 0);
}

void TestCliMerge::killedMergeLosesNothing()
{
    // Big enough that a merge takes a while, so that kills land inside it.
    QByteArrayList words;
    // Ours holds 100,000 links.
    for (int i = 0; i < 100000; ++i)
        words.append("Link" + QByteArray::number(i));
    const QByteArray ours = list(words);
    QByteArrayList theirWords = words;
    // Theirs adds a thousand Copy links, spread about every hundred entries through the list.
    for (int i = 0; i < 1000; ++i)
        theirWords.insert(i * 100, "Copy" + QByteArray::number(i));
    const QByteArray copy = list(theirWords);
    const QString copyName = m_cli.path(SyncthingCopy);
    const QStringList mergeCall = m_cli.withFile({QStringLiteral("conflicts"), QStringLiteral("--merge")});

    // The merged list, from a merge left to finish.
    QVERIFY(writeAll(m_cli.fileName, ours) && writeAll(copyName, copy));
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(m_cli.run(mergeCall).status, 0);
    // At least 20 ms, so the random delay below has a range to pick from. Kills land between the
    // start and about the length of a full run.
    const qint64 fullRun = std::max<qint64>(clock.elapsed(), 20);
    const QByteArray merged = readAll(m_cli.fileName);
    // The anchor plus 100,000 plus 1,000 gives 101,001 distinct lines, so every Copy link was
    // added once.
    QCOMPARE(countsOf(merged).size(), 1 + words.size() + 1000);

    int killedWhileRunning = 0;
    for (int round = 0; round < 20; ++round) {
        // Each round starts from the same list and copy.
        QVERIFY(writeAll(m_cli.fileName, ours) && writeAll(copyName, copy));
        QProcess process;
        process.setProcessEnvironment(m_cli.environment);
        process.start(TolvaneCli::program(), mergeCall);
        QVERIFY(process.waitForStarted());
        // A random delay within the full run's length decides where the kill lands.
        std::this_thread::sleep_for(std::chrono::milliseconds(QRandomGenerator::global()->bounded(fullRun)));
        // Only a running process is killed, and SIGKILL gives it no chance to clean up. Counting
        // the kills lets the test fail if every run had ended first.
        if (process.state() == QProcess::Running) {
            ::kill(pid_t(process.processId()), SIGKILL);
            ++killedWhileRunning;
        }
        process.waitForFinished();

        // The list as it was, or merged whole; the copy stays until then.
        const QByteArray after = readAll(m_cli.fileName);
        QVERIFY2(after == ours || after == merged, qPrintable(QStringLiteral("round %1").arg(round)));
        // If the list is untouched, the copy must be untouched too.
        if (after == ours)
            QCOMPARE(readAll(copyName), copy);
        // Merging again ends what the killed one began, and adds nothing twice.
        const CliRun again = m_cli.run(mergeCall);
        QVERIFY2(again.status == 0, again.err);
        QCOMPARE(readAll(m_cli.fileName), merged);
        // The second run deletes the copy it merged.
        QVERIFY(!QFileInfo::exists(copyName));
        // Only the links file is left among VdTolvane* names, hidden ones included. So no
        // temporary file from the killed run remains.
        const QStringList left = QDir(m_cli.path(QString())).entryList({QStringLiteral("VdTolvane*")}, QDir::Files | QDir::Hidden);
        QCOMPARE(left, QStringList{QStringLiteral("VdTolvane.dat")});
    }
    QVERIFY2(killedWhileRunning > 0, "no kill landed inside a merge");
}

QTEST_GUILESS_MAIN(TestCliMerge)
#include "tst_climerge.moc"
