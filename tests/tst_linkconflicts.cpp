// The sync tools' conflict copies from the links dialog: the status bar
// says that they wait, the context menu merges each as one step to undo and
// removes it, and a copy that cannot be merged stays, with the reason.
#include "contextmenu.h"
#include "dialogfixture.h"
#include "modalanswers.h"

#include <QFileInfo>
#include <QLabel>

namespace {

const QString SyncthingCopy = QStringLiteral("VdTolvane.sync-conflict-20261213-065400-ABCDEFG.dat");
const QString NextcloudCopy = QStringLiteral("VdTolvane (conflicted copy 2026-12-13 065400).dat");
const QString DropboxCopy = QStringLiteral("VdTolvane (Ann's conflicted copy 2026-12-13).dat");
const QString MergeEntry = QStringLiteral("Merge conflict copies");

QString besideLinks(const QString &name)
{
    return QFileInfo(LinkFileName).dir().filePath(name);
}

// The note in the status bar, or empty when none shows.
QString conflictNote(QWidget *form)
{
    const auto *note = form->findChild<QLabel *>(QStringLiteral("conflictCopiesLabel"));
    return note && note->isVisible() ? note->text() : QString();
}

QStringList menuEntries(TLinkForm *form)
{
    QStringList entries;
    withContextMenu([&] { QTest::keyClick(listOf(form), Qt::Key_Menu); }, [&](QMenu *menu) {
        entries = enabledOf(menu);
        menu->close();
    });
    return entries;
}

void mergeFromMenu(TLinkForm *form)
{
    withContextMenu([&] { QTest::keyClick(listOf(form), Qt::Key_Menu); },
                    [&](QMenu *menu) { choose(menu, MergeEntry); });
}

} // namespace

class TestLinkConflicts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { m_fixture.initTestCase(); }
    void cleanupTestCase() { m_fixture.cleanupTestCase(); }
    void init()
    {
        QVERIFY(m_fixture.init());
        QVERIFY(writeAll(LinkFileName, ThreeLinks));
    }

    void mergesEachToolsCopyAsOneUndoStep();
    void copyThatCannotBeMergedStaysWithTheReason();
    void copyLeftWhileTheDialogIsOpenIsNoted();
    void copyComingAndGoingAloneIsFollowed();
    void noteKeepsTheWindowsMargin();

private:
    DialogFixture m_fixture;
};

void TestLinkConflicts::mergesEachToolsCopyAsOneUndoStep()
{
    QVERIFY(writeAll(besideLinks(SyncthingCopy), ThreeLinks + "Syncthing|https://syncthing.example/\r\n"));
    // A union: the copy lacking Two does not remove it.
    QVERIFY(writeAll(besideLinks(NextcloudCopy), anchor() + "\r\nOne|http://one.example/\r\n"
                                                             "Nextcloud|https://nextcloud.example/\r\n"));
    // Adds nothing the list lacks.
    QVERIFY(writeAll(besideLinks(DropboxCopy), ThreeLinks));
    auto form = DialogFixture::shownForm();
    QVERIFY(form);
    QCOMPARE(conflictNote(form.get()), QStringLiteral("3 conflict copies"));

    ModalAnswers answers;
    answers.then(ModalAnswers::press(QMessageBox::Ok));
    mergeFromMenu(form.get());
    QTRY_VERIFY(answers.allAnswered());
    QCOMPARE(answers.seen.size(), 1);
    QCOMPARE(answers.seen[0].label, QStringLiteral("Conflict copies merged: 3. Links added: 2."));
    QCOMPARE(answers.unexpected, 0);

    // Copies are merged in name order, Nextcloud's before Syncthing's; a
    // link the list lacks goes after the list's own links where it stood.
    const QByteArray merged = ThreeLinks + "Nextcloud|https://nextcloud.example/\r\n"
                                           "Syncthing|https://syncthing.example/\r\n";
    QCOMPARE(readAll(LinkFileName), merged);
    QCOMPARE(shownDescriptions(form.get()).size(), 6);
    for (const QString &copy : {SyncthingCopy, NextcloudCopy, DropboxCopy})
        QVERIFY2(!QFileInfo::exists(besideLinks(copy)), qPrintable(copy));
    QCOMPARE(conflictNote(form.get()), QString());
    QVERIFY(!menuEntries(form.get()).contains(MergeEntry));

    // Each copy is one step to undo.
    QTest::keyClick(listOf(form.get()), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(readAll(LinkFileName), ThreeLinks + "Nextcloud|https://nextcloud.example/\r\n");
    QTest::keyClick(listOf(form.get()), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(readAll(LinkFileName), ThreeLinks);
}

void TestLinkConflicts::copyThatCannotBeMergedStaysWithTheReason()
{
    // A Windows-1252 list cannot hold the emoji a UTF-8 copy brings.
    const QByteArray ours = anchor() + "\r\nCaf\xe9|https://cafe.example/\r\n";
    QVERIFY(writeAll(LinkFileName, ours));
    const QByteArray unholdable = anchor() + "\r\nRocket \xf0\x9f\x9a\x80|https://rocket.example/\r\n";
    QVERIFY(writeAll(besideLinks(SyncthingCopy), unholdable));
    auto form = DialogFixture::shownForm();
    QVERIFY(form);
    QCOMPARE(conflictNote(form.get()), QStringLiteral("1 conflict copy"));

    ModalAnswers answers;
    answers.then(ModalAnswers::press(QMessageBox::Ok));
    mergeFromMenu(form.get());
    QTRY_VERIFY(answers.allAnswered());
    QCOMPARE(answers.seen.size(), 1);
    QCOMPARE(answers.seen[0].icon, QMessageBox::Warning);
    QVERIFY2(answers.seen[0].label.contains(SyncthingCopy) && answers.seen[0].label.contains(QStringLiteral("Rocket")),
             qPrintable(answers.seen[0].label));
    QCOMPARE(readAll(LinkFileName), ours);
    QCOMPARE(readAll(besideLinks(SyncthingCopy)), unholdable);
    QCOMPARE(conflictNote(form.get()), QStringLiteral("1 conflict copy"));
    QVERIFY(menuEntries(form.get()).contains(MergeEntry));
}

void TestLinkConflicts::copyLeftWhileTheDialogIsOpenIsNoted()
{
    auto form = DialogFixture::shownForm();
    QVERIFY(form);
    QCOMPARE(conflictNote(form.get()), QString());
    QVERIFY(!menuEntries(form.get()).contains(MergeEntry));

    // A sync tool keeps the other machine's list and leaves this one's beside it.
    QVERIFY(writeAll(besideLinks(DropboxCopy), ThreeLinks + "Mine|https://mine.example/\r\n"));
    QVERIFY(writeAll(LinkFileName, ThreeLinks + "Theirs|https://theirs.example/\r\n"));
    QTRY_COMPARE(conflictNote(form.get()), QStringLiteral("1 conflict copy"));
    QCOMPARE(shownDescriptions(form.get()).size(), 5);
    QVERIFY(menuEntries(form.get()).contains(MergeEntry));
}

void TestLinkConflicts::copyComingAndGoingAloneIsFollowed()
{
    // The list itself stays as it was: only the folder changes.
    auto form = DialogFixture::shownForm();
    QVERIFY(form);
    const QByteArray ours = readAll(LinkFileName);
    QVERIFY(writeAll(besideLinks(SyncthingCopy), ours + "Theirs|https://theirs.example/\r\n"));
    QTRY_COMPARE(conflictNote(form.get()), QStringLiteral("1 conflict copy"));
    QVERIFY(writeAll(besideLinks(NextcloudCopy), ours + "Other|https://other.example/\r\n"));
    QTRY_COMPARE(conflictNote(form.get()), QStringLiteral("2 conflict copies"));

    // Merged from a terminal, or taken away by the sync tool.
    QVERIFY(QFile::remove(besideLinks(SyncthingCopy)));
    QVERIFY(QFile::remove(besideLinks(NextcloudCopy)));
    QTRY_COMPARE(conflictNote(form.get()), QString());
    QVERIFY(!menuEntries(form.get()).contains(MergeEntry));
    QCOMPARE(readAll(LinkFileName), ours);
}

void TestLinkConflicts::noteKeepsTheWindowsMargin()
{
    // Its text must not run into the window's edge, as the status bar's
    // message on the left keeps off the other one.
    QVERIFY(writeAll(besideLinks(DropboxCopy), readAll(LinkFileName) + "Mine|https://mine.example/\r\n"));
    auto form = DialogFixture::shownForm();
    QVERIFY(form);
    QTRY_COMPARE(conflictNote(form.get()), QStringLiteral("1 conflict copy"));
    const auto *note = form->findChild<QLabel *>(QStringLiteral("conflictCopiesLabel"));
    const QRect text = note->contentsRect();
    const int textEnd = note->mapTo(form.get(), text.topLeft()).x() + note->fontMetrics().horizontalAdvance(note->text());
    QVERIFY2(form->width() - textEnd >= 4,
             qPrintable(QStringLiteral("the note's text ends at %1 of %2").arg(textEnd).arg(form->width())));
    QVERIFY(note->mapTo(form.get(), QPoint(0, note->height())).y() <= form->height());
}

QTEST_MAIN(TestLinkConflicts)
#include "tst_linkconflicts.moc"
