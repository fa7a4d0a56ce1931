// Saving one edit at a time against a file that others change too: the
// check against the file's stamp, the edit re-applied by its bytes, the lock
// shared with another process, and the file's encoding kept.
#include "linkedits.h"
#include "linkfile.h"
#include "linkfilelock.h"
#include "filesetups.h"
#include "filestamp.h"
#include "linkfiles.h"
#include "linkstore.h"
#include "linkvalues.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using ByteList = QList<QByteArray>;

namespace {

// Builds the description and URL pair that an edit carries; commit() finds its entry again by
// these bytes, not by its row.
LinkLine line(const char *description, const char *url)
{
    return {description, url};
}

// The pair taken from DefaultLinks[0]. Rows below use it as the entry above row 1 in files whose
// first line is the anchor bytes.
LinkLine anchorLine()
{
    return {std::string(DefaultLinks[0].description), std::string(DefaultLinks[0].url)};
}

// `after` is the entry the new line goes below, looked up again by its bytes. `row` is where the
// line went in the caller's list. `atEnd` keeps it last whatever came after it on disk. An empty
// `after` at row 0 puts the line on top.
LinkEdit insertEdit(int row, const LinkLine &after, const LinkLine &added, bool atEnd = false)
{
    LinkEdit edit;
    edit.kind = LinkEdit::Kind::Insert;
    edit.row = row;
    edit.after = after;
    edit.line = added;
    edit.atEnd = atEnd;
    return edit;
}

// A clock a second behind the real one: every file written now looks
// written within its time tick, as a save does on any machine when it is
// checked right after.
timespec aSecondBehind()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // With the stamp's clock one second early, a file's modification time from the real clock is
    // never older than the stamp's "now". The store then has to treat the file as written in the
    // current tick.
    now.tv_sec -= 1;
    return now;
}

// Saves a line at the end, as a store's own save is when it checks the file
// next: within the file's time tick, so that only the contents can tell a
// write in that tick. The real clock is back once it returns.
void saveWithinOneTick(LinkStore *store, LinkEntries *entries)
{
    // SetStampClock takes a plain function. nullptr puts the real clock back, which the guard does
    // on every way out, including an early return from QVERIFY2.
    SetStampClock(aSecondBehind);
    const auto realClock = qScopeGuard([] { SetStampClock(nullptr); });
    // The new line goes below the last entry, at row count, with atEnd set. For [a, x] that is row
    // 2 after x, giving [a, x, t].
    const LinkLine last = entries->line(entries->count() - 1);
    LinkCommit result = store->commit({insertEdit(int(entries->count()), last, line("t", "http://t/"), true)}, *entries);
    // A failing QVERIFY2 returns from this helper only. The caller's test is marked failed but
    // goes on running.
    QVERIFY2(result.saved(), qPrintable(result.message));
    *entries = std::move(result.entries);
}

// What this process has read so far, in bytes, from files and pipes alike.
qint64 bytesReadSoFar()
{
    // Linux-only. The "rchar" field counts every byte passed through read calls, whether it came
    // from the page cache, a pipe or /proc itself.
    QFile io(QStringLiteral("/proc/self/io"));
    // -1 tells the caller the count is not available; contentsCheckedPastTheTickAreNotReadAgain
    // checks for it.
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    // Each field is "name: value". mid(7) skips the seven characters of "rchar: ".
    for (const QByteArray &field : io.readAll().split('\n')) {
        if (field.startsWith("rchar: "))
            return field.mid(7).toLongLong();
    }
    return -1;
}

// `after` is the entry that was above the removed line. Among equal lines it picks the one below
// that entry before the one at `row`. It defaults to empty when no entry is known.
LinkEdit removeEdit(int row, const LinkLine &removed, const LinkLine &after = {})
{
    LinkEdit edit;
    edit.kind = LinkEdit::Kind::Remove;
    edit.row = row;
    edit.line = removed;
    edit.after = after;
    return edit;
}

// `line` holds the old bytes that must still be found; `replacement` takes their place.
LinkEdit replaceEdit(int row, const LinkLine &old, const LinkLine &replacement)
{
    LinkEdit edit;
    edit.kind = LinkEdit::Kind::Replace;
    edit.row = row;
    edit.line = old;
    edit.replacement = replacement;
    return edit;
}

// `delta` is a signed count of rows. The rows below show it stops at row 1 and reports Unchanged
// when no move is possible.
LinkEdit moveEdit(int row, const LinkLine &moved, int delta)
{
    LinkEdit edit;
    edit.kind = LinkEdit::Kind::Move;
    edit.row = row;
    edit.line = moved;
    edit.delta = delta;
    return edit;
}

// "d|u" lines, as the file holds them.
ByteList lines(const LinkEntries &entries)
{
    ByteList result;
    for (qsizetype i = 0; i < entries.count(); ++i) {
        const std::string_view d = entries.description(i);
        const std::string_view u = entries.url(i);
        // string_view holds no terminator, so each size is passed explicitly.
        result.append(QByteArray(d.data(), qsizetype(d.size())) + '|' + QByteArray(u.data(), qsizetype(u.size())));
    }
    return result;
}

QByteArray fileOf(const ByteList &fileLines)
{
    // Every line, the last too, ends in CRLF. {a, "x|u"} gives a + "\r\nx|u\r\n"; an empty list
    // gives no bytes.
    QByteArray bytes;
    for (const QByteArray &l : fileLines)
        bytes += l + "\r\n";
    return bytes;
}

// `bytes` added at the file's end, as a hand edit appends a line.
FileSetup bytesAppended(const QByteArray &bytes)
{
    // The bytes are captured by value, so the setup can run after the caller's array is gone. The
    // file keeps its inode; the result is true only if every byte was written.
    return [bytes](const QString &fileName) {
        QFile file(fileName);
        return file.open(QIODevice::Append) && file.write(bytes) == bytes.size();
    };
}

// `bytes` written beside the file and renamed over it, as sync tools do.
FileSetup renamedOver(const QByteArray &bytes)
{
    return [bytes](const QString &fileName) {
        // The incoming file sits in the same folder, so rename() stays on one filesystem and swaps
        // the inode in one step.
        const QString incoming = QFileInfo(fileName).dir().filePath(QStringLiteral("incoming"));
        return writeAll(incoming, bytes)
               && ::rename(QFile::encodeName(incoming).constData(), QFile::encodeName(fileName).constData()) == 0;
    };
}

// An editor that saves in place without the lock, armed to do so once, in
// the moment a save has its new file written beside the links file and has
// not yet renamed it: the save's stamp of what it wrote asks the clock then.
struct InPlaceEditDuringSave
{
    // Static because the stamp clock is a plain function with no context. The test sets these
    // fields before arming.
    static inline QString fileName;
    static inline QByteArray contents;
    static inline bool armed = false;
    static inline bool done = false;

    // Fires at most once: `armed` is cleared before the write. Truncating and rewriting keeps the
    // inode, as an in-place editor does. The real time is returned afterwards either way.
    static timespec clock()
    {
        if (armed && saveInProgress()) {
            armed = false;
            QFile file(fileName);
            done = file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(contents) == contents.size();
        }
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        return now;
    }

    // A save is under way while a file named after the links file plus ".tolvane-save-" and a
    // suffix exists beside it.
    static bool saveInProgress()
    {
        const QFileInfo links(fileName);
        return !links.dir()
                    .entryList({links.fileName() + QStringLiteral(".tolvane-save-*")}, QDir::Files | QDir::Hidden)
                    .isEmpty();
    }
};

} // namespace

// Lets a LinkEdit be a QTest data column and be read back by QFETCH.
Q_DECLARE_METATYPE(LinkEdit)

class TestLinkCommit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test function. A fresh temporary folder replaces the last one, which the
    // unique_ptr deletes, so no file, lock or save file carries over.
    void init();
    void appliesEditsByTheirBytes_data();
    void appliesEditsByTheirBytes();
    void unchangedFileTakesTheCallersList();
    void changedFileGetsTheEditReapplied_data();
    void changedFileGetsTheEditReapplied();
    void goneEntryIsReportedAndNothingChanges();
    void failedSaveOfChangedFileStillKnowsItChanged();
    void deletedFileIsRecreatedFromTheList();
    void sameSizeRewriteWithinOneTickIsSeen();
    void contentsCheckedPastTheTickAreNotReadAgain();
    void insertSurvivesAnotherProcessesDelete();
    void handEditBetweenWriteAndRenameIsKept_data();
    void handEditBetweenWriteAndRenameIsKept();
    void heldLockMakesTheSaveWaitThenFail();
    void replacedFilesAreLetGo();
    void encodingIsKept_data();
    void encodingIsKept();

private:
    // Writes the test's file with `fileLines` and loads it with `store`.
    bool writeAndLoad(const ByteList &fileLines, LinkStore *store, LinkEntries *entries)
    {
        QString error;
        // When writeAll fails, load() is never called and `error` stays empty, so the warning
        // names the file instead.
        if (!writeAll(m_fileName, fileOf(fileLines)) || !store->load(entries, &error)) {
            qWarning("%s", qPrintable(error.isEmpty() ? QStringLiteral("could not write %1").arg(m_fileName) : error));
            return false;
        }
        return true;
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_fileName;
    // The anchor's bytes, written as the first line of every file the tests set up.
    QByteArray m_a;
};

void TestLinkCommit::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_fileName = m_dir->filePath(QStringLiteral("VdTolvane.dat"));
    m_a = anchor();
}

void TestLinkCommit::appliesEditsByTheirBytes_data()
{
    // `outcome` is a LinkEditOutcome stored as int. `row` and `selectRow` are the expected
    // result.place values, -1 where there is none. For an insert, `row` is the new line's row and
    // `selectRow` is the entry it went below.
    QTest::addColumn<ByteList>("before");
    QTest::addColumn<LinkEdit>("edit");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<ByteList>("after");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("selectRow");

    const QByteArray a = anchor();
    const LinkLine x = line("x", "http://x/");
    const LinkLine y = line("y", "http://y/");
    const LinkLine n = line("n", "http://n/");
    const int applied = int(LinkEditOutcome::Applied);
    const int gone = int(LinkEditOutcome::Gone);
    const int refused = int(LinkEditOutcome::Refused);
    const int unchanged = int(LinkEditOutcome::Unchanged);

    QTest::newRow("insert below its entry, where it was")
        << ByteList{a, "x|http://x/", "y|http://y/"} << insertEdit(2, x, n) << applied
        << ByteList{a, "x|http://x/", "n|http://n/", "y|http://y/"} << 2 << 1;
    // The edit says row 2, but x is found by its bytes at row 3, so n lands at 4 with x selected
    // at 3.
    QTest::newRow("insert follows its entry when lines came above it")
        << ByteList{a, "new1|1", "new2|2", "x|http://x/", "y|http://y/"} << insertEdit(2, x, n) << applied
        << ByteList{a, "new1|1", "new2|2", "x|http://x/", "n|http://n/", "y|http://y/"} << 4 << 3;
    // With x gone, the line goes last at row 2 and nothing is selected.
    QTest::newRow("insert whose entry is gone goes to the end")
        << ByteList{a, "y|http://y/"} << insertEdit(2, x, n) << applied
        << ByteList{a, "y|http://y/", "n|http://n/"} << 2 << -1;
    QTest::newRow("insert at the end stays at the end")
        << ByteList{a, "x|http://x/", "y|http://y/"} << insertEdit(2, x, n, true) << applied
        << ByteList{a, "x|http://x/", "y|http://y/", "n|http://n/"} << 3 << 1;
    QTest::newRow("insert without a selection goes on top")
        << ByteList{a, "x|http://x/"} << insertEdit(0, {}, n) << applied
        << ByteList{"n|http://n/", a, "x|http://x/"} << 0 << -1;
    // There are equal x lines at rows 1 and 3. The edit's row 4 is nearer to 3, so n goes below
    // that one.
    QTest::newRow("insert below the nearer of equal entries")
        << ByteList{a, "x|http://x/", "y|http://y/", "x|http://x/"} << insertEdit(4, x, n) << applied
        << ByteList{a, "x|http://x/", "y|http://y/", "x|http://x/", "n|http://n/"} << 4 << 3;
    // Refused edits fail the whole commit and leave the file's bytes untouched.
    QTest::newRow("insert with a line break is refused")
        << ByteList{a} << insertEdit(1, anchorLine(), line("a\r\nb", "u")) << refused << ByteList{a} << -1 << -1;
    QTest::newRow("insert with | in the description is refused")
        << ByteList{a} << insertEdit(1, anchorLine(), line("a|b", "u")) << refused << ByteList{a} << -1 << -1;

    QTest::newRow("remove found by its bytes after lines moved")
        << ByteList{a, "new|1", "x|http://x/", "y|http://y/"} << removeEdit(1, x, anchorLine()) << applied
        << ByteList{a, "new|1", "y|http://y/"} << 2 << -1;
    QTest::newRow("remove of equal lines takes the one at its row")
        << ByteList{a, "x|http://x/", "y|http://y/", "x|http://x/"} << removeEdit(3, x, y) << applied
        << ByteList{a, "x|http://x/", "y|http://y/"} << 3 << -1;
    // There are x lines at rows 2 and 4. The one below y wins over the one at the edit's row 4, so
    // row 2 goes.
    QTest::newRow("remove of equal lines prefers the one below the same entry")
        << ByteList{a, "y|http://y/", "x|http://x/", "n|http://n/", "x|http://x/"} << removeEdit(4, x, y) << applied
        << ByteList{a, "y|http://y/", "n|http://n/", "x|http://x/"} << 2 << -1;
    QTest::newRow("remove of a gone entry changes nothing")
        << ByteList{a, "y|http://y/"} << removeEdit(1, x) << gone << ByteList{a, "y|http://y/"} << -1 << -1;
    // The anchor line is never removed, replaced or moved; each of these three rows expects
    // Unchanged.
    QTest::newRow("the first entry is never removed")
        << ByteList{a, "y|http://y/"} << removeEdit(0, anchorLine()) << unchanged << ByteList{a, "y|http://y/"} << -1
        << -1;
    QTest::newRow("the first entry is never edited")
        << ByteList{a, "y|http://y/"} << replaceEdit(0, anchorLine(), n) << unchanged << ByteList{a, "y|http://y/"}
        << -1 << -1;
    QTest::newRow("the first entry never moves")
        << ByteList{a, "y|http://y/"} << moveEdit(0, anchorLine(), 1) << unchanged << ByteList{a, "y|http://y/"} << -1
        << -1;

    QTest::newRow("replace found by its bytes")
        << ByteList{a, "new|1", "x|http://x/"} << replaceEdit(1, x, n) << applied
        << ByteList{a, "new|1", "n|http://n/"} << 2 << 2;
    QTest::newRow("replace of a gone entry changes nothing")
        << ByteList{a, "y|http://y/"} << replaceEdit(1, x, n) << gone << ByteList{a, "y|http://y/"} << -1 << -1;
    QTest::newRow("move down by one")
        << ByteList{a, "x|http://x/", "y|http://y/"} << moveEdit(1, x, 1) << applied
        << ByteList{a, "y|http://y/", "x|http://x/"} << 2 << 2;
    // A delta of -5 from row 2 stops at row 1, below the anchor.
    QTest::newRow("move never reaches row 0")
        << ByteList{a, "x|http://x/", "y|http://y/"} << moveEdit(2, y, -5) << applied
        << ByteList{a, "y|http://y/", "x|http://x/"} << 1 << 1;
    QTest::newRow("move that cannot go further changes nothing")
        << ByteList{a, "x|http://x/", "y|http://y/"} << moveEdit(2, y, 1) << unchanged
        << ByteList{a, "x|http://x/", "y|http://y/"} << -1 << -1;
    // From row 1 there is no way up that leaves the anchor first, so nothing changes.
    QTest::newRow("move next to the first entry that cannot go up changes nothing")
        << ByteList{a, "x|http://x/", "y|http://y/"} << moveEdit(1, x, -1) << unchanged
        << ByteList{a, "x|http://x/", "y|http://y/"} << -1 << -1;
}

void TestLinkCommit::appliesEditsByTheirBytes()
{
    QFETCH(ByteList, before);
    QFETCH(LinkEdit, edit);
    QFETCH(int, outcome);
    QFETCH(ByteList, after);
    QFETCH(int, row);
    QFETCH(int, selectRow);

    // Both ways commit() goes: onto the caller's list when the file is as
    // the store left it, onto the file's new contents when another writer
    // changed it since.
    for (const bool rebased : {false, true}) {
        LinkStore store(m_fileName);
        LinkEntries entries;
        // In the rebased run the store loads a stale file and `before` is then written behind its
        // back, so commit() must apply the edit to what is on disk.
        QVERIFY(writeAndLoad(rebased ? ByteList{m_a, "stale|http://stale/"} : before, &store, &entries));
        if (rebased)
            QVERIFY(writeAll(m_fileName, fileOf(before)));

        LinkCommit result = store.commit({edit}, entries);
        // On a refusal the rest of the checks would not hold; continue goes on to the next run.
        if (outcome == int(LinkEditOutcome::Refused)) {
            QCOMPARE(result.outcome, LinkCommitOutcome::Failed);
            QCOMPARE(result.message,
                     QStringLiteral("A description cannot hold \"|\" or a line break, nor a URL a line break."));
            QCOMPARE(readAll(m_fileName), fileOf(before));
            continue;
        }
        QVERIFY2(result.outcome != LinkCommitOutcome::Failed, qPrintable(result.message));
        QCOMPARE(result.rebased, rebased);
        QCOMPARE(lines(result.entries), after);
        QCOMPARE(readAll(m_fileName), fileOf(after));
        // For Gone rows, `after` equals `before`: the file keeps its bytes and only the message
        // differs.
        if (outcome == int(LinkEditOutcome::Gone)) {
            QVERIFY(!result.saved());
            QCOMPARE(result.message,
                     QStringLiteral("The link \"%1\" (%2) no longer exists in the links file; another program "
                                    "changed or removed it.")
                         .arg(QString::fromStdString(edit.line.description), QString::fromStdString(edit.line.url)));
            continue;
        }
        if (outcome == int(LinkEditOutcome::Unchanged)) {
            QVERIFY(!result.saved());
            const QString firstStays = QStringLiteral("it is put back at the top of the list whenever the list is read.");
            // A non-zero row means a move at its limit. At row 0, a remove gets the "deleted"
            // text, while a replace or a move gets the "edited" text.
            const QString expected
                = edit.row != 0 ? QStringLiteral("The link \"%1\" (%2) cannot move further that way.")
                                      .arg(QString::fromStdString(edit.line.description),
                                           QString::fromStdString(edit.line.url))
                : edit.kind == LinkEdit::Kind::Remove
                    ? QStringLiteral("The first link cannot be deleted: ") + firstStays
                    : QStringLiteral("The first link cannot be edited, just as it cannot be deleted: ") + firstStays;
            QCOMPARE(result.message, expected);
            continue;
        }
        QVERIFY(result.saved());
        QVERIFY(result.message.isEmpty());
        QCOMPARE(result.place.row, row);
        QCOMPARE(result.place.selectRow, selectRow);

        // Taken back by its inverse, found by its bytes, as undo does. (A
        // removal's inverse goes below the entry that was above it in the
        // list it was made on: not the same row in another.)
        if (edit.kind == LinkEdit::Kind::Remove)
            continue;
        // Non-move inverses take the row where the result placed the line, since the edit's own
        // row belonged to the old list. Moves keep the row inverse() gave.
        LinkEdit back = edit.inverse();
        if (edit.kind != LinkEdit::Kind::Move)
            back.row = result.place.row;
        // The list is moved out before `result` is assigned again, so the commit reads a list that
        // is no longer tied to the old result.
        const LinkEntries current = std::move(result.entries);
        result = store.commit({back}, current);
        QVERIFY2(result.outcome != LinkCommitOutcome::Failed, qPrintable(result.message));
        QVERIFY(result.saved());
        QCOMPARE(lines(result.entries), before);
        QCOMPARE(readAll(m_fileName), fileOf(before));
    }
}

void TestLinkCommit::unchangedFileTakesTheCallersList()
{
    LinkStore store(m_fileName);
    LinkEntries entries;
    QVERIFY(writeAndLoad({m_a, "x|http://x/"}, &store, &entries));
    // Straight after a load, the store's stamp matches the file.
    QVERIFY(!store.isChangedOnDisk());

    LinkCommit result;
    result = store.commit({insertEdit(2, line("x", "http://x/"), line("n", "http://n/"))}, entries);
    QVERIFY2(result.outcome != LinkCommitOutcome::Failed, qPrintable(result.message));
    QVERIFY(result.saved());
    QVERIFY(!result.rebased);
    QCOMPARE(result.place.row, 2);
    QCOMPARE(result.place.selectRow, 1);
    QCOMPARE(readAll(m_fileName), fileOf({m_a, "x|http://x/", "n|http://n/"}));
    QCOMPARE(lines(result.entries), (ByteList{m_a, "x|http://x/", "n|http://n/"}));
    // The caller's list is its own until it takes the result.
    QCOMPARE(lines(entries), (ByteList{m_a, "x|http://x/"}));
    QVERIFY(!store.isChangedOnDisk());

    // Several edits are one save, applied in order.
    entries = std::move(result.entries);
    // Later edits see the list as earlier ones left it. After x is removed the list is [a, n], so
    // the insert after n uses row 2 with atEnd.
    const LinkChange change = {removeEdit(1, line("x", "http://x/"), anchorLine()),
                               insertEdit(2, line("n", "http://n/"), line("m", "http://m/"), true)};
    result = store.commit(change, entries);
    QVERIFY2(result.outcome != LinkCommitOutcome::Failed, qPrintable(result.message));
    QVERIFY(result.saved() && !result.rebased);
    QCOMPARE(readAll(m_fileName), fileOf({m_a, "n|http://n/", "m|http://m/"}));

    // All or nothing: an edit that finds nothing leaves the file as it was.
    entries = std::move(result.entries);
    // The insert after m would apply, but the removal finds no x. Nothing is saved, and
    // result.entries equals the caller's list.
    const LinkChange gone = {insertEdit(3, line("m", "http://m/"), line("o", "http://o/"), true),
                             removeEdit(1, line("x", "http://x/"), anchorLine())};
    result = store.commit(gone, entries);
    QVERIFY2(result.outcome != LinkCommitOutcome::Failed, qPrintable(result.message));
    QVERIFY(!result.saved());
    QCOMPARE(lines(result.entries), lines(entries));
    QCOMPARE(readAll(m_fileName), fileOf({m_a, "n|http://n/", "m|http://m/"}));
}

void TestLinkCommit::changedFileGetsTheEditReapplied_data()
{
    // Each setup is a function that changes the file in place, by append, rename or rewrite.
    QTest::addColumn<FileSetup>("change"); // made on disk after the load
    QTest::addColumn<ByteList>("expected");
    const QByteArray a = anchor();
    QTest::newRow("a line appended by hand")
        << bytesAppended("hand|http://hand/\r\n")
        << ByteList{a, "x|http://x/", "n|http://n/", "y|http://y/", "hand|http://hand/"};
    QTest::newRow("replaced by rename, as sync tools do")
        << renamedOver(fileOf({a, "synced|http://synced/", "x|http://x/", "y|http://y/"}))
        << ByteList{a, "synced|http://synced/", "x|http://x/", "n|http://n/", "y|http://y/"};
    // The first line was overwritten by hand. On reading, the anchor is put back on top and "mine"
    // stays as row 1.
    QTest::newRow("first line edited: the anchor comes back")
        << fileHolding(fileOf({"mine|http://mine/", "x|http://x/", "y|http://y/"}))
        << ByteList{a, "mine|http://mine/", "x|http://x/", "n|http://n/", "y|http://y/"};
}

void TestLinkCommit::changedFileGetsTheEditReapplied()
{
    QFETCH(FileSetup, change);
    QFETCH(ByteList, expected);
    LinkStore store(m_fileName);
    LinkEntries entries;
    QVERIFY(writeAndLoad({m_a, "x|http://x/", "y|http://y/"}, &store, &entries));

    QVERIFY(change(m_fileName));
    QVERIFY(store.isChangedOnDisk());

    LinkCommit result;
    result = store.commit({insertEdit(2, line("x", "http://x/"), line("n", "http://n/"))}, entries);
    QVERIFY2(result.outcome != LinkCommitOutcome::Failed, qPrintable(result.message));
    QVERIFY(result.saved());
    QVERIFY(result.rebased);
    QCOMPARE(lines(result.entries), expected);
    QCOMPARE(readAll(m_fileName), fileOf(expected));
    // x sits directly above n in each expected list, so the selection is the row before n.
    QCOMPARE(result.place.row, int(expected.indexOf("n|http://n/")));
    QCOMPARE(result.place.selectRow, result.place.row - 1);
    // After a save the store's stamp is of its own write.
    QVERIFY(!store.isChangedOnDisk());
}

void TestLinkCommit::failedSaveOfChangedFileStillKnowsItChanged()
{
    // The caller keeps its old list when the save fails, so the store must
    // not take the contents it read meanwhile as known: the next save would
    // write over them.
    LinkStore store(m_fileName);
    LinkEntries entries;
    QVERIFY(writeAndLoad({m_a, "x|http://x/"}, &store, &entries));
    // The 300 extra bytes make the file with n longer than the size limit, which is the size of
    // byHand.
    const QByteArray byHand = fileOf({m_a, "x|http://x/", "hand|http://hand/" + QByteArray(300, 'h')});
    QVERIFY(writeAll(m_fileName, byHand));
    LinkCommit result;
    {
        // Room for the lock file, not for the file with the new line.
        FileSizeLimit limit(rlim_t(byHand.size()));
        result = store.commit({insertEdit(2, line("x", "http://x/"), line("n", "http://n/"))}, entries);
    }
    QCOMPARE(result.outcome, LinkCommitOutcome::Failed);
    // Writing past the process's file size limit fails with EFBIG, whose text on Linux is "File
    // too large".
    QVERIFY2(result.message.contains(QLatin1String("File too large")), qPrintable(result.message));
    QCOMPARE(lines(entries), (ByteList{m_a, "x|http://x/"}));
    QVERIFY(store.isChangedOnDisk());
    // The second commit still rebases onto the hand edit, so the hand line survives below n.
    result = store.commit({insertEdit(2, line("x", "http://x/"), line("n", "http://n/"))}, entries);
    QVERIFY2(result.outcome != LinkCommitOutcome::Failed, qPrintable(result.message));
    QVERIFY(result.rebased);
    QCOMPARE(readAll(m_fileName),
             fileOf({m_a, "x|http://x/", "n|http://n/", "hand|http://hand/" + QByteArray(300, 'h')}));
}

void TestLinkCommit::goneEntryIsReportedAndNothingChanges()
{
    LinkStore store(m_fileName);
    LinkEntries entries;
    QVERIFY(writeAndLoad({m_a, "x|http://x/", "y|http://y/"}, &store, &entries));
    const QByteArray other = fileOf({m_a, "y|http://y/"});
    // The other writer's version drops x.
    QVERIFY(writeAll(m_fileName, other));

    LinkCommit result;
    // The removal cannot find x in the new contents. result.entries then carries those contents,
    // so the caller can take them.
    result = store.commit({removeEdit(1, line("x", "http://x/"), anchorLine())}, entries);
    QVERIFY2(result.outcome != LinkCommitOutcome::Failed, qPrintable(result.message));
    QVERIFY(!result.saved());
    QVERIFY(result.rebased);
    QCOMPARE(result.message, QStringLiteral("The link \"x\" (http://x/) no longer exists in the links file; another "
                                            "program changed or removed it."));
    QCOMPARE(readAll(m_fileName), other);
    QCOMPARE(lines(result.entries), (ByteList{m_a, "y|http://y/"}));
}

void TestLinkCommit::deletedFileIsRecreatedFromTheList()
{
    LinkStore store(m_fileName);
    LinkEntries entries;
    QVERIFY(writeAndLoad({m_a, "x|http://x/"}, &store, &entries));
    // A missing file counts as changed on disk.
    QVERIFY(QFile::remove(m_fileName));
    QVERIFY(store.isChangedOnDisk());

    LinkCommit result;
    result = store.commit({insertEdit(2, line("x", "http://x/"), line("n", "http://n/"), true)}, entries);
    QVERIFY2(result.outcome != LinkCommitOutcome::Failed, qPrintable(result.message));
    // Not rebased: with no file to read, the caller's list is written out with the edit.
    QVERIFY(result.saved() && !result.rebased);
    QCOMPARE(readAll(m_fileName), fileOf({m_a, "x|http://x/", "n|http://n/"}));
}

void TestLinkCommit::sameSizeRewriteWithinOneTickIsSeen()
{
    // Same inode, same size, written right after this store's save: the
    // times may not move, so only the contents can tell.
    LinkStore store(m_fileName);
    LinkEntries entries;
    QVERIFY(writeAndLoad({m_a, "x|http://x/"}, &store, &entries));
    saveWithinOneTick(&store, &entries);
    QVERIFY(!store.isChangedOnDisk());

    QFile file(m_fileName);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.seek(m_a.size() + 2));
    QCOMPARE(file.write("z"), 1);
    file.close();
    QVERIFY(store.isChangedOnDisk());
}

void TestLinkCommit::contentsCheckedPastTheTickAreNotReadAgain()
{
    // A dialog checks after every change it is told of, its own saves too:
    // a million links must not be read each time.
    const QByteArray padding = "pad|" + QByteArray(1024 * 1024, 'p');
    LinkStore store(m_fileName);
    LinkEntries entries;
    QVERIFY(writeAndLoad({m_a, "x|http://x/", padding}, &store, &entries));
    saveWithinOneTick(&store, &entries);
    QTest::qWait(100); // past any filesystem's fine time tick
    const qint64 start = bytesReadSoFar();
    QVERIFY(start >= 0);
    // The first check after the save still reads the file once, because the save fell within the
    // tick. Past the tick, the second check needs no read.
    QVERIFY(!store.isChangedOnDisk());
    const qint64 first = bytesReadSoFar() - start;
    QVERIFY(!store.isChangedOnDisk());
    const qint64 second = bytesReadSoFar() - start - first;
    // Saved within the tick, the file had to be read once; past it, never again.
    QVERIFY2(first > padding.size(), qPrintable(QString::number(first)));
    // Reading /proc/self/io itself adds to rchar, so the bound is a small fraction of the padding
    // rather than zero.
    QVERIFY2(second < padding.size() / 16, qPrintable(QString::number(second)));

    // A later same-size write moves the times.
    QFile file(m_fileName);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.seek(m_a.size() + 2));
    // This write comes after the wait, so the file's times move past the recorded stamp and a stat
    // alone shows the change.
    QCOMPARE(file.write("z"), 1);
    file.close();
    QVERIFY(store.isChangedOnDisk());
}

void TestLinkCommit::insertSurvivesAnotherProcessesDelete()
{
    LinkStore mine(m_fileName);
    LinkEntries entries;
    QVERIFY(writeAndLoad({m_a, "x|http://x/", "y|http://y/"}, &mine, &entries));

    // Another process, with its own copy of the list, deletes "y".
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        LinkStore theirs(m_fileName);
        LinkEntries their;
        QString e;
        // The child deletes y by its bytes, with x as the entry above it.
        const bool ok = theirs.load(&their, &e)
                        && theirs.commit({removeEdit(2, line("y", "http://y/"), line("x", "http://x/"))}, their).saved();
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    LinkCommit result;
    // The parent's list still has y. After rebasing, n goes below the anchor at row 1, so the
    // anchor at row 0 is selected.
    result = mine.commit({insertEdit(1, anchorLine(), line("n", "http://n/"))}, entries);
    QVERIFY2(result.outcome != LinkCommitOutcome::Failed, qPrintable(result.message));
    QVERIFY(result.saved() && result.rebased);
    QCOMPARE(readAll(m_fileName), fileOf({m_a, "n|http://n/", "x|http://x/"}));
    QCOMPARE(result.place.selectRow, 0);
}

void TestLinkCommit::handEditBetweenWriteAndRenameIsKept_data()
{
    QTest::addColumn<bool>("merge");
    QTest::newRow("a change") << false;
    QTest::newRow("a merge") << true;
}

void TestLinkCommit::handEditBetweenWriteAndRenameIsKept()
{
    // The check before a save began cannot see a write made while the list
    // is written and synced, which for a big list takes a while.
    QFETCH(bool, merge);
    LinkStore store(m_fileName);
    LinkEntries entries;
    QVERIFY(writeAndLoad({m_a, "x|http://x/"}, &store, &entries));
    // Past the file's time tick, so that the save's first check asks no clock.
    QTest::qWait(50);

    // Arms the editor: the first clock call that finds the save's temporary file rewrites the
    // links file in place with an added hand line.
    InPlaceEditDuringSave::fileName = m_fileName;
    InPlaceEditDuringSave::contents = fileOf({m_a, "x|http://x/", "hand|http://hand/"});
    InPlaceEditDuringSave::armed = true;
    InPlaceEditDuringSave::done = false;
    SetStampClock(InPlaceEditDuringSave::clock);
    // Disarming as well as restoring the clock keeps a later stamp lookup from writing the file
    // again.
    const auto realClock = qScopeGuard([] {
        SetStampClock(nullptr);
        InPlaceEditDuringSave::armed = false;
    });

    LinkCommit result;
    if (merge) {
        LinkEntries theirs;
        ParseLinks(fileOf({m_a, "x|http://x/", "n|http://n/"}), &theirs);
        LinkMerge merged;
        // The merge path must see the in-place write just as commit does.
        result = store.merge(LinkEntries{}, theirs, QStringLiteral("theirs"), &merged);
    } else {
        result = store.commit({insertEdit(2, line("x", "http://x/"), line("n", "http://n/"), true)}, entries);
    }
    QVERIFY2(result.saved(), qPrintable(result.message));
    // Without this check, a run in which the editor never fired would pass without testing
    // anything.
    QVERIFY2(InPlaceEditDuringSave::done, "the editor never found a save between its write and its rename");
    const QByteArray saved = readAll(m_fileName);
    QVERIFY2(saved.contains("hand|http://hand/\r\n"), saved.constData());
    // Both writes survive: the hand line from the editor and the store's own n.
    QVERIFY2(saved.contains("n|http://n/\r\n"), saved.constData());
    QVERIFY(!store.isChangedOnDisk());
}

void TestLinkCommit::heldLockMakesTheSaveWaitThenFail()
{
    LinkStore store(m_fileName);
    LinkEntries entries;
    QVERIFY(writeAndLoad({m_a}, &store, &entries));

    // A live process holds the lock for longer than a save may wait.
    int ready[2];
    QCOMPARE(::pipe(ready), 0);
    const pid_t holder = ::fork();
    QVERIFY(holder >= 0);
    if (holder == 0) {
        LinkFileLock lock(m_fileName);
        QString e;
        const bool locked = lock.lock(&e);
        const char byte = locked ? '1' : '0';
        // On a failed lock the child sends '0', so the parent's compare fails.
        if (::write(ready[1], &byte, 1) != 1 || !locked)
            ::_exit(1);
        ::sleep(30);
        ::_exit(0);
    }
    char byte = 0;
    QCOMPARE(::read(ready[0], &byte, 1), ssize_t(1));
    QCOMPARE(byte, '1');

    // SIGKILL leaves the lock file behind with its holder dead, and waitpid reaps the child.
    LinkCommit result = store.commit({insertEdit(1, anchorLine(), line("n", "u"))}, entries);
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    QCOMPARE(result.outcome, LinkCommitOutcome::Failed);
    QCOMPARE(result.message, QStringLiteral("Could not save the links file \"%1\": another program is still writing it (it "
                                   "holds \"%1.lock\").")
                        .arg(m_fileName));
    // The failed save leaves the file exactly as loaded.
    QCOMPARE(readAll(m_fileName), fileOf({m_a}));

    // Its holder killed, the lock is stale and taken over.
    result = store.commit({insertEdit(1, anchorLine(), line("n", "u"))}, entries);
    QVERIFY2(result.outcome != LinkCommitOutcome::Failed, qPrintable(result.message));
    QCOMPARE(readAll(m_fileName), fileOf({m_a, "n|u"}));
}

// The process's descriptors open on a file that is gone from its folder.
int descriptorsOnRemovedFiles(const QString &folder)
{
    int count = 0;
    // Each entry in /proc/self/fd is a link to what the descriptor has open. Linux appends "
    // (deleted)" to the target once that file is unlinked.
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    // QDir::System is needed for links whose targets are gone to be listed.
    for (const QString &fd : descriptors.entryList(QDir::System | QDir::Files)) {
        const QString target = QFileInfo(descriptors.filePath(fd)).symLinkTarget();
        if (target.startsWith(folder) && target.endsWith(QLatin1String(" (deleted)")))
            ++count;
    }
    return count;
}

void TestLinkCommit::replacedFilesAreLetGo()
{
    // Each save holds the file it replaces until the rename is done, then
    // lets it go: a dialog open all day must not keep one per save.
    LinkStore store(m_fileName);
    LinkEntries entries;
    QVERIFY(writeAndLoad({m_a, "x|http://x/"}, &store, &entries));
    for (int i = 0; i < 50; ++i) {
        const QByteArray description = "n" + QByteArray::number(i);
        // Each save appends one line at row count. After the rename, the file it replaced would
        // stay open if the store kept its descriptor.
        LinkCommit result = store.commit({LinkEdit::append(int(entries.count()), line(description.constData(), "http://n/"))},
                                         entries);
        QVERIFY2(result.saved(), qPrintable(result.message));
        entries = std::move(result.entries);
    }
    // Two loaded lines plus fifty appended.
    QCOMPARE(entries.count(), 52);
    // QTRY_COMPARE polls until the count reaches 0 or its timeout passes, allowing descriptors to
    // be closed a little later.
    QTRY_COMPARE(descriptorsOnRemovedFiles(m_dir->path()), 0);
}

void TestLinkCommit::encodingIsKept_data()
{
    // `content` is the file before the edit, and `written` is the bytes the typed text must become
    // in its encoding. A non-empty `refusal` is the exact message expected, with nothing written.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QString>("refusal");

    const QByteArray a = anchor();
    QTest::newRow("Windows-1252 file: Café as one byte é") << a + "\r\nCaf\xe9 old|http://old/\r\n"
                                                          << QStringLiteral("Café") << QByteArray("Caf\xe9")
                                                          << QString();
    QTest::newRow("Windows-1252 file: € and curly quotes")
        << a + "\r\n\x80|x\r\n" << QStringLiteral("€ “q”") << QByteArray("\x80 \x93q\x94") << QString();
    QTest::newRow("Windows-1252 file: no byte for Ω") << a + "\r\nCaf\xe9|x\r\n" << QStringLiteral("Ωmega")
                                                     << QByteArray()
                                                     << QStringLiteral("The character \"Ω\" (U+03A9) cannot be "
                                                                       "written to this links file: the file is in "
                                                                       "Windows-1252, which has no such character.");
    QTest::newRow("Windows-1252 file: no byte for an emoji")
        << a + "\r\n\xff|x\r\n" << QStringLiteral("ok 😀") << QByteArray()
        << QStringLiteral("The character \"😀\" (U+1F600) cannot be written to this links file: the file is in "
                          "Windows-1252, which has no such character.");
    QTest::newRow("UTF-8 file stays UTF-8") << a + "\r\nCaf\xc3\xa9|x\r\n" << QStringLiteral("Café Ω")
                                           << QByteArray("Caf\xc3\xa9 \xce\xa9") << QString();
    // A file with no bytes outside ASCII is taken as UTF-8, so the typed text is written as UTF-8.
    QTest::newRow("ASCII file is UTF-8") << a + "\r\n" << QStringLiteral("Café") << QByteArray("Caf\xc3\xa9")
                                        << QString();
}

void TestLinkCommit::encodingIsKept()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, typed);
    QFETCH(QByteArray, written);
    QFETCH(QString, refusal);

    QVERIFY(writeAll(m_fileName, content));
    LinkStore store(m_fileName);
    LinkEntries entries;
    QString error;
    QVERIFY2(store.load(&entries, &error), qPrintable(error));

    std::string bytes;
    QString refused;
    // Converts the typed text into bytes in the file's encoding. On failure `refused` receives the
    // message and the function returns false.
    const bool typedIn = TypedDescription(typed, entries.encoding, &bytes, &refused);
    QCOMPARE(refused, refusal);
    if (!refusal.isEmpty()) {
        QVERIFY(!typedIn);
        return;
    }
    QVERIFY(typedIn);
    QCOMPARE(QByteArray::fromStdString(bytes), written);
    // Decoding the bytes with the list's encoding must give back the text as typed.
    QCOMPARE(entries.text(bytes), typed);

    LinkCommit result;
    const LinkEdit edit = insertEdit(1, anchorLine(), {bytes, "http://new/"});
    result = store.commit({edit}, entries);
    QVERIFY2(result.outcome != LinkCommitOutcome::Failed, qPrintable(result.message));
    // The expected file is the first line with its CRLF, then the new line, then the rest.
    // `indexOf + 2` is the length of the first line including its CRLF.
    QCOMPARE(readAll(m_fileName), content.left(content.indexOf("\r\n") + 2) + written + "|http://new/\r\n"
                                      + content.mid(content.indexOf("\r\n") + 2));
    LinkStore again(m_fileName);
    LinkEntries reread;
    QVERIFY2(again.load(&reread, &error), qPrintable(error));
    // A fresh load detects the same encoding, so the new bytes did not change how the file is
    // read.
    QCOMPARE(reread.encoding, entries.encoding);
}

// Builds main() around a QCoreApplication, with no GUI, and runs every private slot in declaration
// order.
QTEST_GUILESS_MAIN(TestLinkCommit)
#include "tst_linkcommit.moc"
