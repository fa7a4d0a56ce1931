// The links dialog sharing its file with other writers: another dialog on
// the same file, a hand edit, a sync tool's rename over it, another process.
// Each save goes onto what the file holds then; the list follows the file.
#include "dialogfixture.h"
#include "formgestures.h"
#include "linklistmodel.h"
#include "linkstore.h"
#include "modalanswers.h"

#include <QLabel>
#include <QProcess>
#include <QSignalSpy>

#include <cstdio>
#include <functional>

namespace {

// A change on disk is shown within a moment; the bound a test waits for it
// is far longer, so that a loaded machine does not fail it.
constexpr int ShownWithinMs = 10000;
// Long enough for a change on disk to be shown on an idle machine: the
// time a test waits to see that nothing happens.
constexpr int QuietMs = 500;

// The description every list and file in these tests begins with.
const QString AnchorText = QStringLiteral("Vandrell's Delphi Resources");

void key(TLinkForm *form, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    // Keys go to the form's link list, where the dialog takes its keyboard commands.
    QTest::keyClick(listOf(form), key, modifiers);
}

QStringList descriptionsIn(const QByteArray &file)
{
    QStringList descriptions;
    for (const QByteArray &line : file.split('\n')) {
        if (!line.isEmpty())
            descriptions.append(QString::fromUtf8(line.left(line.indexOf('|'))));
    }
    return descriptions;
}

// As a sync tool does it: the new contents beside the file, renamed over it.
bool replaceByRename(const QString &fileName, const QByteArray &bytes)
{
    // The temporary file sits beside the target so that std::rename swaps it in as one step and
    // replaces the old file; a watcher sees a new file, not a rewrite.
    const QString temporary = fileName + QStringLiteral(".sync-tmp");
    return writeAll(temporary, bytes) && std::rename(qPrintable(temporary), qPrintable(fileName)) == 0;
}

// How new contents reach the file on disk.
using DiskWrite = std::function<bool(const QString &fileName, const QByteArray &bytes)>;

// Another process's edit: `--remove-link FILE DESCRIPTION` removes the entry
// through its own store, under the shared lock.
int removeLinkInThisProcess(const QString &fileName, const QByteArray &description)
{
    // This runs in the child process started by anotherProcessesDeleteAndOurInsertBothStay, with
    // its own LinkStore on the same file.
    LinkStore store(fileName);
    LinkEntries entries;
    QString error;
    if (!store.load(&entries, &error))
        return 2;
    // Starting at row 1 never removes the anchor at row 0 and keeps row - 1 valid as the line the
    // entry follows.
    for (int row = 1; row < entries.count(); ++row) {
        if (entries.description(row) != std::string_view(description.constData(), size_t(description.size())))
            continue;
        // The edit carries the entry's exact line and the line above it as well as its row, for
        // the commit to match against the file as it is at save time.
        LinkEdit edit;
        edit.kind = LinkEdit::Kind::Remove;
        edit.row = row;
        edit.line = entries.line(row);
        edit.after = entries.line(row - 1);
        // Exit codes: 0 saved, 3 the commit did not save, 2 the load failed, 4 no entry had that
        // description; the parent test expects 0.
        return store.commit({edit}, entries).saved() ? 0 : 3;
    }
    return 4;
}

} // namespace

// Registered so that DiskWrite can be a QTest data column.
Q_DECLARE_METATYPE(DiskWrite)

class TestLinkSharing : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { m_fixture.initTestCase(); }
    void cleanupTestCase() { m_fixture.cleanupTestCase(); }
    void init()
    {
        QVERIFY(m_fixture.init());
        // Each test starts from ThreeLinks on disk, written after the fixture's own set-up.
        QVERIFY(writeAll(LinkFileName, ThreeLinks));
    }

    void twoDialogsKeepEachOthersChanges_data();
    void twoDialogsKeepEachOthersChanges();
    void entryGoneFromFileIsTold_data();
    void entryGoneFromFileIsTold();
    void changeOnDiskIsShownAndKept_data();
    void changeOnDiskIsShownAndKept();
    void reloadKeepsTheFilter();
    void ownSaveCausesNoReload();
    void removedFileKeepsListAndIsWrittenAgain();
    void failedSaveOnChangedFileShowsTheFile();
    void undoAfterReload();
    void anotherProcessesDeleteAndOurInsertBothStay();

private:
    DialogFixture m_fixture;
};

void TestLinkSharing::twoDialogsKeepEachOthersChanges_data()
{
    QTest::addColumn<ModalAnswers::Answers>("replies");
    QTest::addColumn<FormGesture>("change");
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("selected");
    const QString one = QStringLiteral("One"), two = QStringLiteral("Two"), three = QStringLiteral("Three");
    const QString fresh = QStringLiteral("New");
    // row is in B's stale view, where 3 is "Three" and 2 is "Two"; expected already holds A's
    // "New" after "One", so B's change must land on the file as it is now. selected is B's row
    // afterwards, -1 for none after a delete.
    QTest::newRow("delete") << ModalAnswers::Answers{ModalAnswers::press(QMessageBox::Ok)}
                            << keyGesture(Qt::Key_Delete) << 3 << QStringList{AnchorText, one, fresh, two} << -1;
    // The selection stays on the entry it was on, now one row further down.
    QTest::newRow("insert") << ModalAnswers::Answers{ModalAnswers::type(QStringLiteral("http://bee.example/")),
                                                     ModalAnswers::type(QStringLiteral("Bee"))}
                            << keyGesture(Qt::Key_Insert) << 2
                            << QStringList{AnchorText, one, fresh, two, QStringLiteral("Bee"), three} << 3;
    QTest::newRow("edit") << ModalAnswers::Answers{ModalAnswers::type(QStringLiteral("Second"))}
                          << keyGesture(Qt::Key_F2) << 2
                          << QStringList{AnchorText, one, fresh, QStringLiteral("Second"), three} << 3;
    // Alt+Up moves "Three" above "Two" in the current file; "Three" ends at row 3 and the
    // selection follows it.
    QTest::newRow("move") << ModalAnswers::Answers{} << keyGesture(Qt::Key_Up, Qt::AltModifier) << 3
                          << QStringList{AnchorText, one, fresh, three, two} << 3;
}

void TestLinkSharing::twoDialogsKeepEachOthersChanges()
{
    QFETCH(ModalAnswers::Answers, replies);
    QFETCH(FormGesture, change);
    QFETCH(int, row);
    QFETCH(QStringList, expected);
    QFETCH(int, selected);
    auto a = DialogFixture::shownForm();
    auto b = DialogFixture::shownForm();
    QVERIFY(a && b);
    // B selects before A saves, so B's row refers to what B read.
    clickRow(b.get(), row);

    ModalAnswers answers;
    answers.then(ModalAnswers::type(QStringLiteral("http://new.example/")))
        .then(ModalAnswers::type(QStringLiteral("New")));
    // A inserts after "One", answering the URL prompt and then the description prompt.
    clickRow(a.get(), 1);
    key(a.get(), Qt::Key_Insert);
    QVERIFY(answers.allAnswered());

    // B still shows the list as it read it, and changes that.
    answers.then(replies);
    // B's change runs while B still shows the list without "New".
    change(b.get());
    QVERIFY(answers.allAnswered());
    QCOMPARE(answers.unexpected, 0);

    const QByteArray file = readAll(LinkFileName);
    QCOMPARE(descriptionsIn(file), expected);
    // B shows the file after its own save at once; A only picks up the change from disk, so it is
    // waited for.
    QCOMPARE(shownDescriptions(b.get()), expected);
    QCOMPARE(b->itemIndex(), selected);
    QTRY_COMPARE_WITH_TIMEOUT(shownDescriptions(a.get()), expected, ShownWithinMs);
    // A's selection stayed on the entry it was on.
    QCOMPARE(a->itemIndex(), 1);
}

void TestLinkSharing::entryGoneFromFileIsTold_data()
{
    QTest::addColumn<ModalAnswers::Answers>("replies"); // to B's change, before what B is told
    QTest::addColumn<FormGesture>("change");
    QTest::newRow("delete") << ModalAnswers::Answers{ModalAnswers::press(QMessageBox::Ok)}
                            << keyGesture(Qt::Key_Delete);
    QTest::newRow("edit") << ModalAnswers::Answers{ModalAnswers::type(QStringLiteral("Second"))}
                          << keyGesture(Qt::Key_F2);
    QTest::newRow("move") << ModalAnswers::Answers{} << keyGesture(Qt::Key_Down, Qt::AltModifier);
}

void TestLinkSharing::entryGoneFromFileIsTold()
{
    QFETCH(ModalAnswers::Answers, replies);
    QFETCH(FormGesture, change);
    auto a = DialogFixture::shownForm();
    auto b = DialogFixture::shownForm();
    QVERIFY(a && b);
    // Both dialogs select "Two" at row 2; A deletes it first, confirming with Ok.
    clickRow(b.get(), 2);
    ModalAnswers answers;
    answers.then(ModalAnswers::press(QMessageBox::Ok));
    clickRow(a.get(), 2);
    key(a.get(), Qt::Key_Delete);
    QVERIFY(answers.allAnswered());
    const QByteArray file = readAll(LinkFileName);
    QCOMPARE(descriptionsIn(file), (QStringList{AnchorText, QStringLiteral("One"), QStringLiteral("Three")}));

    // B's change gets its usual replies first, then a warning that the entry is gone, answered
    // with Ok.
    answers.then(replies).then(ModalAnswers::press(QMessageBox::Ok)); // what B is told
    change(b.get());
    QVERIFY(answers.allAnswered());
    QCOMPARE(answers.unexpected, 0);
    const ModalSeen told = answers.seen.last();
    QCOMPARE(told.title, QStringLiteral("Tolvane"));
    QCOMPARE(told.icon, QMessageBox::Warning);
    QVERIFY2(told.label.contains(QLatin1String("\"Two\"")) && told.label.contains(QLatin1String("no longer exists")),
             qPrintable(told.label));
    // B's change is refused: the file keeps A's version, B shows that file, and nothing is
    // selected.
    QCOMPARE(readAll(LinkFileName), file);
    QCOMPARE(shownDescriptions(b.get()), descriptionsIn(file));
    QCOMPARE(b->itemIndex(), -1);
}

void TestLinkSharing::changeOnDiskIsShownAndKept_data()
{
    QTest::addColumn<DiskWrite>("write");
    QTest::addColumn<QList<QByteArray>>("versions"); // written in turn, each shown before the next
    // "Hand" goes above "One", so every earlier entry moves down a row.
    const QByteArray changed = anchor() + "\r\nHand|http://hand.example/\r\nOne|http://one.example/\r\n"
                                          "Two|http://two.example/\r\nThree|http://three.example/\r\n";
    QTest::newRow("hand edit in place") << DiskWrite(writeAll) << QList<QByteArray>{changed};
    QTest::newRow("renamed over") << DiskWrite(replaceByRename) << QList<QByteArray>{changed};
    // The watch moved on to the file that replaced the first one.
    QTest::newRow("renamed over twice") << DiskWrite(replaceByRename)
                                        << QList<QByteArray>{changed, QByteArray(changed).replace("Hand|", "Synced|")};
}

void TestLinkSharing::changeOnDiskIsShownAndKept()
{
    QFETCH(DiskWrite, write);
    QFETCH(QList<QByteArray>, versions);
    auto form = DialogFixture::shownForm();
    QVERIFY(form);
    clickRow(form.get(), 2);

    // Each version must be shown before the next is written; in the twice-renamed row the second
    // version shows only if the watch follows the file that replaced the first.
    for (const QByteArray &version : std::as_const(versions)) {
        QVERIFY(write(LinkFileName, version));
        QTRY_COMPARE_WITH_TIMEOUT(shownDescriptions(form.get()), descriptionsIn(version), ShownWithinMs);
    }
    const QByteArray changed = versions.last();
    // Still on "Two", now a row further down.
    QCOMPARE(form->itemIndex(), 3);
    // The status text still gives the selected entry's URL.
    QCOMPARE(statusText(form.get()), QStringLiteral("http://two.example/"));

    ModalAnswers answers;
    answers.then(ModalAnswers::type(QStringLiteral("http://new.example/")))
        .then(ModalAnswers::type(QStringLiteral("New")));
    key(form.get(), Qt::Key_Insert);
    QVERIFY(answers.allAnswered());
    // The insert goes after "Two" in the changed file; "Hand" and every other line stay as
    // written.
    QCOMPARE(readAll(LinkFileName), QByteArray(changed).replace("Two|http://two.example/\r\n",
                                                                "Two|http://two.example/\r\nNew|http://new.example/\r\n"));
}

void TestLinkSharing::reloadKeepsTheFilter()
{
    auto form = DialogFixture::shownForm();
    QVERIFY(form);
    // Typing on the list filters it: "two" leaves one row, and the selection is "Two" at row 2 of
    // the full list.
    QTest::keyClicks(listOf(form.get()), QStringLiteral("two"));
    QCOMPARE(shownDescriptions(form.get()), QStringList{QStringLiteral("Two")});
    QCOMPARE(form->itemIndex(), 2);
    // The new file has two matching entries, with "Two" now at row 3 and "Three" replaced by
    // "Nine".
    QVERIFY(writeAll(LinkFileName, anchor() + "\r\nTwo again|http://twice.example/\r\nOne|http://one.example/\r\n"
                                              "Two|http://two.example/\r\nNine|http://nine.example/\r\n"));
    QTRY_COMPARE_WITH_TIMEOUT(shownDescriptions(form.get()),
                              (QStringList{QStringLiteral("Two again"), QStringLiteral("Two")}), ShownWithinMs);
    // After the reload the filter still applies and the selection is still "Two", at its new row.
    QCOMPARE(form->itemIndex(), 3);
    auto *bar = form->findChild<QLabel *>(QStringLiteral("filterBar"));
    QVERIFY(bar && bar->isVisible());
    QCOMPARE(bar->text(), QStringLiteral("Filter: two"));
}

void TestLinkSharing::ownSaveCausesNoReload()
{
    auto form = DialogFixture::shownForm();
    QVERIFY(form);
    auto *links = form->findChild<LinkListModel *>();
    QVERIFY(links);
    // A reload from disk resets the model, so the number of resets is the number of reloads.
    QSignalSpy resets(links, &QAbstractItemModel::modelReset);
    clickRow(form.get(), 1);
    ModalAnswers answers;
    answers.then(ModalAnswers::type(QStringLiteral("http://new.example/")))
        .then(ModalAnswers::type(QStringLiteral("New")));
    // Two saves of our own: an insert, then a move.
    key(form.get(), Qt::Key_Insert);
    key(form.get(), Qt::Key_Down, Qt::AltModifier);
    QVERIFY(answers.allAnswered());
    // Well past the time a change on disk takes to be shown.
    QTest::qWait(QuietMs);
    // Neither of our saves caused a reload, and the selection is where the edits left it.
    QCOMPARE(resets.count(), 0);
    QCOMPARE(form->itemIndex(), 2);

    // The file our save renamed into place is watched as well.
    QVERIFY(writeAll(LinkFileName, ThreeLinks));
    QTRY_COMPARE_WITH_TIMEOUT(shownDescriptions(form.get()), descriptionsIn(ThreeLinks), ShownWithinMs);
    // Exactly one reset: the outside write, none for the earlier saves.
    QCOMPARE(resets.count(), 1);
}

void TestLinkSharing::removedFileKeepsListAndIsWrittenAgain()
{
    auto form = DialogFixture::shownForm();
    QVERIFY(form);
    QVERIFY(QFile::remove(LinkFileName));
    // After the removal the dialog keeps showing its entries instead of an empty list.
    QTest::qWait(QuietMs);
    QCOMPARE(shownDescriptions(form.get()), descriptionsIn(ThreeLinks));

    clickRow(form.get(), 3);
    ModalAnswers answers;
    answers.then(ModalAnswers::type(QStringLiteral("http://new.example/")))
        .then(ModalAnswers::type(QStringLiteral("New")));
    key(form.get(), Qt::Key_Insert);
    QVERIFY(answers.allAnswered());
    // The insert after "Three", the last row, writes the whole list again, with "New" appended.
    QCOMPARE(readAll(LinkFileName), ThreeLinks + "New|http://new.example/\r\n");
    // Watched again once it is back.
    QVERIFY(writeAll(LinkFileName, ThreeLinks));
    QTRY_COMPARE_WITH_TIMEOUT(shownDescriptions(form.get()), descriptionsIn(ThreeLinks), ShownWithinMs);
}

void TestLinkSharing::failedSaveOnChangedFileShowsTheFile()
{
    auto form = DialogFixture::shownForm();
    QVERIFY(form);
    clickRow(form.get(), 2);
    // An outside edit appends "Hand" while the dialog still shows ThreeLinks.
    const QByteArray byHand = ThreeLinks + "Hand|http://hand.example/\r\n";
    QVERIFY(writeAll(LinkFileName, byHand));
    ModalAnswers answers;
    answers.then(ModalAnswers::press(QMessageBox::Ok));
    {
        // Room for the lock file, not for the whole file.
        FileSizeLimit limit(rlim_t(byHand.size() - 1));
        // The move runs while the limit holds; the block ends it before the checks.
        key(form.get(), Qt::Key_Down, Qt::AltModifier);
    }
    QVERIFY(answers.allAnswered());
    // The save fails with a critical message naming the file and the system's error text.
    QCOMPARE(answers.seen[0].icon, QMessageBox::Critical);
    QVERIFY2(answers.seen[0].label.contains(LinkFileName) && answers.seen[0].label.contains(QLatin1String("File too large")),
             qPrintable(answers.seen[0].label));
    // The file keeps the hand edit, the dialog shows it, "Hand" included, and the selection stays
    // on row 2.
    QCOMPARE(readAll(LinkFileName), byHand);
    QCOMPARE(shownDescriptions(form.get()), descriptionsIn(byHand));
    QCOMPARE(form->itemIndex(), 2);
}

void TestLinkSharing::undoAfterReload()
{
    auto form = DialogFixture::shownForm();
    QVERIFY(form);
    // "New" goes in after "One", at row 2.
    clickRow(form.get(), 1);
    ModalAnswers answers;
    answers.then(ModalAnswers::type(QStringLiteral("http://new.example/")))
        .then(ModalAnswers::type(QStringLiteral("New")));
    key(form.get(), Qt::Key_Insert);
    QVERIFY(answers.allAnswered());

    // Another writer adds a line above: "New" is a row further down.
    QByteArray withNew = readAll(LinkFileName);
    withNew.replace("One|", "Hand|http://hand.example/\r\nOne|");
    QVERIFY(replaceByRename(LinkFileName, withNew));
    QTRY_COMPARE_WITH_TIMEOUT(shownDescriptions(form.get()), descriptionsIn(withNew), ShownWithinMs);

    const QByteArray withoutNew = QByteArray(withNew).replace("New|http://new.example/\r\n", "");
    // Ctrl+Z removes "New" from the file as it is now and keeps the other writer's "Hand".
    key(form.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(readAll(LinkFileName), withoutNew);
    QCOMPARE(shownDescriptions(form.get()), descriptionsIn(withoutNew));
    // Ctrl+Y puts "New" back in the same place, giving withNew again, with the selection on "New"
    // at row 3.
    key(form.get(), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(readAll(LinkFileName), withNew);
    QCOMPARE(form->itemIndex(), 3);
    QCOMPARE(answers.unexpected, 0);
}

void TestLinkSharing::anotherProcessesDeleteAndOurInsertBothStay()
{
    auto form = DialogFixture::shownForm();
    QVERIFY(form);
    clickRow(form.get(), 1);

    QProcess other;
    // The child is this same test binary run with --remove-link, which main handles before any
    // test runs; it removes "Three" through its own store.
    other.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--remove-link"), LinkFileName,
                                                          QStringLiteral("Three")});
    QVERIFY(other.waitForFinished(10000));
    QCOMPARE(other.exitStatus(), QProcess::NormalExit);
    // Exit code 0 means the child's store saved its removal.
    QCOMPARE(other.exitCode(), 0);
    const QByteArray removed = anchor() + "\r\nOne|http://one.example/\r\nTwo|http://two.example/\r\n";
    QCOMPARE(readAll(LinkFileName), removed);

    // Inserted at once, whether or not the list has been read again yet.
    ModalAnswers answers;
    answers.then(ModalAnswers::type(QStringLiteral("http://new.example/")))
        .then(ModalAnswers::type(QStringLiteral("New")));
    // The insert after "One" must keep the child's removal whether or not the dialog still shows
    // "Three".
    key(form.get(), Qt::Key_Insert);
    QVERIFY(answers.allAnswered());
    const QByteArray both = anchor() + "\r\nOne|http://one.example/\r\nNew|http://new.example/\r\n"
                                       "Two|http://two.example/\r\n";
    QCOMPARE(readAll(LinkFileName), both);
    QTRY_COMPARE_WITH_TIMEOUT(shownDescriptions(form.get()), descriptionsIn(both), ShownWithinMs);
    // The selection stays on "One".
    QCOMPARE(form->itemIndex(), 1);
}

int main(int argc, char *argv[])
{
    // Exactly three arguments after the program name select the child mode; its result is the exit
    // code, and no QApplication is created.
    if (argc == 4 && qstrcmp(argv[1], "--remove-link") == 0)
        return removeLinkInThisProcess(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]));
    QApplication app(argc, argv);
    TestLinkSharing test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_linksharing.moc"
