// The list's other commands, through the real dialog and file: copying,
// the context menu, opening while keeping the dialog, dropped links and
// long text.
#include "contextmenu.h"
#include "dialogfixture.h"
#include "formgestures.h"
#include "modalanswers.h"
#include <QScreen>

#include <QAction>
#include <QClipboard>
#include <QHelpEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>

#include <functional>

namespace {

// Sends the key click to the form's list widget rather than the form itself, so it lands where the
// list's own key handling sees it; with no modifiers given, a plain key is sent.
void key(TLinkForm *form, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    QTest::keyClick(listOf(form), key, modifiers);
}

// Returns the string's raw UTF-16 code units in host byte order, two bytes per unit because
// QString::size counts 16-bit units; "ab" gives 4 bytes. The text/x-moz-url rows below hand their
// data over in this form.
QByteArray utf16(const QString &text)
{
    return QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
}

// Drags `mime` over the list and drops it at `at`; false when the list
// would not take it.
bool drop(TLinkForm *form, const QPoint &at, QMimeData *mime)
{
    // Item views take drag events on their viewport, so every event goes there, with `at` in
    // viewport coordinates.
    QWidget *viewport = listOf(form)->viewport();
    // Only Qt::CopyAction is offered, so the list must take a copy to accept the drag.
    QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    // A refused enter ends the drag as a real one would: no move or drop follows, and the caller
    // sees false.
    if (!enter.isAccepted())
        return false;
    // The move before the drop lets the list track the drop position, as in a real drag.
    QDragMoveEvent move(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    QDropEvent dropped(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &dropped);
    // The result is whether the list accepted the drop event itself, so a drag accepted on entry
    // can still report false here.
    return dropped.isAccepted();
}

// What a right click on entry `row` delivers: the press, then the menu
// request.
FormGesture rightClickGesture(int row)
{
    // The row is captured by value so the gesture can sit in test data and run later on a freshly
    // shown form.
    return [row](QWidget *form) {
        // The press comes first so the row is pressed as with a real mouse; the menu request then
        // carries both the viewport position and its global position.
        QTest::mousePress(listOf(form)->viewport(), Qt::RightButton, {}, rowCenter(form, row));
        const QPoint at = rowCenter(form, row);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, listOf(form)->viewport()->mapToGlobal(at));
        QApplication::sendEvent(listOf(form)->viewport(), &event);
    };
}

// Something done to entry `row` of the list.
using RowGesture = std::function<void(QWidget *form, int row)>;

// No selection comes first: the middle click alone names the entry.
RowGesture middleClickGesture()
{
    return [](QWidget *form, int row) { clickRow(form, row, Qt::MiddleButton); };
}

// Selects the entry, then does `gesture`.
RowGesture selectedThen(const FormGesture &gesture)
{
    // The gesture is captured by value, so the returned RowGesture outlives the FormGesture it was
    // built from.
    return [gesture](QWidget *form, int row) {
        clickRow(form, row);
        gesture(form);
    };
}

// Picks `entry` from the context menu the Menu key opens.
FormGesture menuEntryGesture(const QString &entry)
{
    // withContextMenu gets the step that opens the menu and the step to run on it; here the Menu
    // key is sent to the list and `entry` is chosen.
    return [entry](QWidget *form) {
        withContextMenu([form] { QTest::keyClick(listOf(form), Qt::Key_Menu); },
                        [entry](QMenu *menu) { choose(menu, entry); });
    };
}

} // namespace

// Registers RowGesture with the meta-type system, which QTest::addColumn and QFETCH need to store
// and read it as test data.
Q_DECLARE_METATYPE(RowGesture)

class TestLinkCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs initTestCase once before all test functions and cleanupTestCase once after
    // them, both delegated to the fixture.
    void initTestCase() { m_fixture.initTestCase(); }
    void cleanupTestCase() { m_fixture.cleanupTestCase(); }
    // Runs before each test function; a failing fixture set-up stops that test before it touches
    // the dialog.
    void init() { QVERIFY(m_fixture.init()); }

    void copyPutsUrlOnClipboard();
    void insertKeysLeaveClipboardAlone_data();
    void insertKeysLeaveClipboardAlone();

    void contextMenuListsCommandsWithKeys_data();
    void contextMenuListsCommandsWithKeys();
    void contextMenuEnablesWhatApplies_data();
    void contextMenuEnablesWhatApplies();
    void contextMenuRunsCommand();

    void openKeepsDialogOpen_data();
    void openKeepsDialogOpen();
    void openRefusalIsShown();

    void dropInsertsBelowEntry_data();
    void dropInsertsBelowEntry();
    void dropOfOtherDataIsRefused();
    void dropOfKnownUrlAsksFirst();

    void pasteAddsClipboardLink_data();
    void pasteAddsClipboardLink();
    void f1ShowsTheKeys();

    void longDescriptionEndsInEllipsis();
    void rowTooltipShowsDescriptionAndUrl();
    void noHorizontalScrollBarOverLastRow();

private:
    // Shared by every test; openKeepsDialogOpen reads the URLs its opener received.
    DialogFixture m_fixture;
};

void TestLinkCommands::copyPutsUrlOnClipboard()
{
    QVERIFY(writeAll(LinkFileName, ThreeLinks));
    auto form = DialogFixture::shownForm();
    QVERIFY(form);
    QClipboard *clipboard = QGuiApplication::clipboard();
    // A known value beforehand means an unchanged clipboard cannot pass for a copy.
    clipboard->setText(QStringLiteral("before"));
    // Row 2 holds the "Two" entry in ThreeLinks, so its URL is what Ctrl+C must copy.
    clickRow(form.get(), 2);
    key(form.get(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(clipboard->text(), QStringLiteral("http://two.example/"));
    // The selection clipboard is checked only on platforms that have one.
    if (clipboard->supportsSelection())
        QCOMPARE(clipboard->text(QClipboard::Selection), QStringLiteral("http://two.example/"));
    // Copying must leave the link file byte for byte as written.
    QCOMPARE(readAll(LinkFileName), ThreeLinks);
}

void TestLinkCommands::insertKeysLeaveClipboardAlone_data()
{
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::newRow("Ctrl+Insert") << Qt::KeyboardModifiers(Qt::ControlModifier);
    QTest::newRow("Shift+Insert") << Qt::KeyboardModifiers(Qt::ShiftModifier);
}

// Ctrl+Insert and Shift+Insert must open the new-link dialog, not copy or paste. Escape cancels
// that dialog, and the clipboard must still hold "before".
void TestLinkCommands::insertKeysLeaveClipboardAlone()
{
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QVERIFY(writeAll(LinkFileName, ThreeLinks));
    auto form = DialogFixture::shownForm();
    QVERIFY(form);
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    clickRow(form.get(), 1);
    ModalAnswers answers;
    // The answer is queued before the key is sent and checked straight after it, without waiting.
    answers.then(ModalAnswers::escape());
    key(form.get(), Qt::Key_Insert, modifiers);
    QVERIFY(answers.allAnswered());
    QCOMPARE(answers.seen.value(0).title, QStringLiteral("New Delphi Link"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
}

// Three ways to open the menu; each row runs with entry 2 already selected by the test.
void TestLinkCommands::contextMenuListsCommandsWithKeys_data()
{
    QTest::addColumn<FormGesture>("open"); // with entry 2 selected
    QTest::newRow("right click") << rightClickGesture(2);
    QTest::newRow("Menu key") << keyGesture(Qt::Key_Menu);
    QTest::newRow("Shift+F10") << keyGesture(Qt::Key_F10, Qt::ShiftModifier);
}

void TestLinkCommands::contextMenuListsCommandsWithKeys()
{
    QFETCH(FormGesture, open);
    QVERIFY(writeAll(LinkFileName, ThreeLinks));
    auto form = DialogFixture::shownForm();
    QVERIFY(form);
    clickRow(form.get(), 2);

    QStringList entries;
    QRect shown;
    QRect screen;
    // The handler records the entries, the menu's global geometry and its screen's geometry, then
    // closes the menu; `opened` tells whether a menu appeared at all.
    const bool opened = withContextMenu(
        [&] { open(form.get()); },
        [&](QMenu *menu) {
            entries = entriesOf(menu);
            shown = menu->geometry();
            screen = menu->screen()->geometry();
            menu->close();
        });
    QVERIFY(opened);
    // Builds "text<TAB>keys" with the keys in native form; an empty sequence leaves just the
    // trailing tab, as the two bookmark entries expect.
    const auto with = [](const char *text, const QKeySequence &keys) {
        return QString::fromUtf8(text) + QLatin1Char('\t') + keys.toString(QKeySequence::NativeText);
    };
    // The comparison is ordered, so both the entries and their order in the menu are checked.
    QCOMPARE(entries, (QStringList{with("Jump", Qt::Key_Enter),
                                   with("Open and keep the dialog open", QKeySequence(QStringLiteral("Shift+Enter"))),
                                   with("Copy URL", QKeySequence(QStringLiteral("Ctrl+C"))), with("Edit description", Qt::Key_F2),
                                   with("Edit URL", Qt::Key_F3), with("Move up", QKeySequence(QStringLiteral("Alt+Up"))),
                                   with("Move down", QKeySequence(QStringLiteral("Alt+Down"))), with("Insert", Qt::Key_Insert),
                                   with("Paste link", QKeySequence(QStringLiteral("Ctrl+V"))),
                                   with("Delete", Qt::Key_Delete), with("Undo", QKeySequence(QStringLiteral("Ctrl+Z"))),
                                   with("Redo", QKeySequence(QStringLiteral("Ctrl+Shift+Z"))),
                                   with("Only dead or moved links", QKeySequence(QStringLiteral("Ctrl+D"))),
                                   with("Import bookmarks...", {}), with("Export bookmarks...", {}),
                                   with("Keys", Qt::Key_F1)}));
    // At the entry it is about: from it down, or, when the screen has no
    // room below, moved up just as far as it needs, still beside the entry.
    const QRect row = listOf(form.get())->visualRect(listOf(form.get())->model()->index(2, 0));
    // The row's rectangle is mapped to global coordinates, because the menu geometry is global
    // too.
    const QRect rowOnScreen(listOf(form.get())->viewport()->mapToGlobal(row.topLeft()), row.size());
    // QRect::bottom is top+height-1, hence the +1: with a screen from 0 to 1079, a row at 900 and
    // a menu 180 high, 1080 <= 1080 counts as fitting.
    const bool fits = rowOnScreen.top() + shown.height() <= screen.bottom() + 1;
    // When it fits, the menu's top-left corner must lie inside the row. Otherwise its bottom must
    // sit on the screen's bottom, its left edge within the row's span, and its top no lower than
    // the row's bottom.
    QVERIFY2(fits ? rowOnScreen.contains(shown.topLeft())
                  : shown.bottom() == screen.bottom() && shown.left() >= rowOnScreen.left()
                        && shown.left() <= rowOnScreen.right() && shown.top() <= rowOnScreen.bottom(),
             qPrintable(QStringLiteral("menu at %1,%2 %3x%4, row at %5,%6")
                            .arg(shown.x()).arg(shown.y()).arg(shown.width()).arg(shown.height())
                            .arg(rowOnScreen.x()).arg(rowOnScreen.y())));
    // Opening the menu must neither move the selection nor change the file.
    QCOMPARE(form->itemIndex(), 2);
    QCOMPARE(readAll(LinkFileName), ThreeLinks);
}

// Each row gives the selected entry, whether one change was made first, and the menu entries
// expected enabled, in menu order because the comparison is ordered.
void TestLinkCommands::contextMenuEnablesWhatApplies_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("edited");
    QTest::addColumn<QStringList>("enabled");
    const QString jump = QStringLiteral("Jump"), open = QStringLiteral("Open and keep the dialog open"),
                  copy = QStringLiteral("Copy URL"), editDescription = QStringLiteral("Edit description"),
                  editUrl = QStringLiteral("Edit URL"), up = QStringLiteral("Move up"),
                  down = QStringLiteral("Move down"), insert = QStringLiteral("Insert"),
                  remove = QStringLiteral("Delete"), undo = QStringLiteral("Undo"), redo = QStringLiteral("Redo"),
                  paste = QStringLiteral("Paste link"), keys = QStringLiteral("Keys"),
                  importing = QStringLiteral("Import bookmarks..."), exporting = QStringLiteral("Export bookmarks..."),
                  findings = QStringLiteral("Only dead or moved links");
    // With no selection, only the commands that need no entry are enabled.
    QTest::newRow("nothing selected") << -1 << false
                                      << QStringList{insert, paste, findings, importing, exporting, keys};
    // Row 0 offers only Jump, Open and Copy among the entry commands: no editing, moving or
    // deleting.
    QTest::newRow("first entry") << 0 << false
                                 << QStringList{jump, open, copy, insert, paste, findings, importing, exporting, keys};
    // Row 1 gets Move down but not Move up.
    QTest::newRow("second entry") << 1 << false
                                  << QStringList{jump, open, copy, editDescription, editUrl, down, insert, paste,
                                                 remove, findings, importing, exporting, keys};
    // Row 3, the last of ThreeLinks, gets Move up but not Move down.
    QTest::newRow("last entry") << 3 << false
                                << QStringList{jump, open, copy, editDescription, editUrl, up, insert, paste, remove,
                                               findings, importing, exporting, keys};
    // After one change, Undo is enabled; Redo is never expected enabled in any row.
    QTest::newRow("after a change") << 2 << true
                                    << QStringList{jump, open, copy, editDescription, editUrl, up, down, insert,
                                                   paste, remove, undo, findings, importing, exporting, keys};
    // redo is named only for completeness; Q_UNUSED keeps the compiler from warning about it.
    Q_UNUSED(redo);
}

void TestLinkCommands::contextMenuEnablesWhatApplies()
{
    QFETCH(int, row);
    QFETCH(bool, edited);
    QFETCH(QStringList, enabled);
    QVERIFY(writeAll(LinkFileName, ThreeLinks));
    auto form = DialogFixture::shownForm();
    QVERIFY(form);
    // Moving entry 3 up with Alt+Up makes one change, which is what enables Undo.
    if (edited) {
        clickRow(form.get(), 3);
        key(form.get(), Qt::Key_Up, Qt::AltModifier);
    }
    // Clearing the selection model leaves no current selection, the "nothing selected" case.
    if (row < 0)
        listOf(form.get())->selectionModel()->clear();
    else
        clickRow(form.get(), row);

    QStringList shown;
    QVERIFY(withContextMenu([&] { key(form.get(), Qt::Key_Menu); },
                            [&](QMenu *menu) {
                                shown = enabledOf(menu);
                                menu->close();
                            }));
    QCOMPARE(shown, enabled);
    // Keys still reach every command after the menu closed.
    QGuiApplication::clipboard()->clear();
    if (row >= 0) {
        key(form.get(), Qt::Key_C, Qt::ControlModifier);
        QVERIFY(!QGuiApplication::clipboard()->text().isEmpty());
    }
}

// Deleting through the menu asks for confirmation, here answered with Ok, and Undo through the
// menu must bring back the exact bytes.
void TestLinkCommands::contextMenuRunsCommand()
{
    QVERIFY(writeAll(LinkFileName, ThreeLinks));
    auto form = DialogFixture::shownForm();
    QVERIFY(form);
    clickRow(form.get(), 3);
    ModalAnswers answers;
    answers.then(ModalAnswers::press(QMessageBox::Ok));
    QVERIFY(withContextMenu([&] { key(form.get(), Qt::Key_Menu); },
                            [](QMenu *menu) { choose(menu, QStringLiteral("Delete")); }));
    // QTRY_ keeps checking until the answer has been given rather than checking once.
    QTRY_VERIFY(answers.allAnswered());
    QCOMPARE(answers.seen.value(0).label, QStringLiteral("Delete \"Three\"?"));
    // The file keeps the anchor line and the first two entries; only "Three" is gone.
    QCOMPARE(readAll(LinkFileName), anchor() + "\r\nOne|http://one.example/\r\nTwo|http://two.example/\r\n");

    // And the undo from the menu brings it back.
    QVERIFY(withContextMenu([&] { key(form.get(), Qt::Key_Menu); },
                            [](QMenu *menu) { choose(menu, QStringLiteral("Undo")); }));
    QTRY_COMPARE(readAll(LinkFileName), ThreeLinks);
}

// Four ways to open an entry without closing the dialog. The RowGesture form lets the same gesture
// be applied to two rows; the key gestures select the row first.
void TestLinkCommands::openKeepsDialogOpen_data()
{
    QTest::addColumn<RowGesture>("open");
    QTest::newRow("Shift+Enter") << selectedThen(keyGesture(Qt::Key_Return, Qt::ShiftModifier));
    // Keypad Enter arrives as Key_Enter with KeypadModifier, distinct from the main Return key.
    QTest::newRow("Shift+keypad Enter")
        << selectedThen(keyGesture(Qt::Key_Enter, Qt::ShiftModifier | Qt::KeypadModifier));
    QTest::newRow("middle click") << middleClickGesture();
    QTest::newRow("context menu") << selectedThen(menuEntryGesture(QStringLiteral("Open and keep the dialog open")));
}

// DisplayLinkDialog shows the dialog modally, and the queued answer runs while it is up, receiving
// the dialog widget. Inside, it opens rows 1 and 3, waits for two URLs at the fixture's opener,
// checks that the dialog is still visible with row 3 selected, then clicks Cancel.
void TestLinkCommands::openKeepsDialogOpen()
{
    QFETCH(RowGesture, open);
    QVERIFY(writeAll(LinkFileName, ThreeLinks));
    int result = -1;
    ModalAnswers answers;
    answers.then([&](QWidget *dialog) {
        auto *form = static_cast<TLinkForm *>(dialog);
        // Connected with the form as context so the connection goes with the form; `result` lives
        // in this function, which outlasts the dialog.
        connect(form, &QDialog::finished, form, [&result](int r) { result = r; });
        for (const int row : {1, 3})
            open(form, row);
        QTRY_COMPARE(m_fixture.opener.urls().size(), 2);
        QVERIFY(form->isVisible());
        QCOMPARE(form->itemIndex(), 3);
        QTest::mouseClick(button(form, "btnCancel"), Qt::LeftButton);
    });
    // Returns only after Cancel has closed the dialog, so every check below sees the final state.
    DisplayLinkDialog(LinkFileName, nullptr);
    QVERIFY(answers.allAnswered());
    // No other modal window may appear while the entries are opened.
    QCOMPARE(answers.unexpected, 0);
    QCOMPARE(result, int(QDialog::Rejected));
    // Exactly the two URLs, in the order opened, reach the opener.
    QCOMPARE(m_fixture.opener.urls(),
             (QStringList{QStringLiteral("http://one.example/"), QStringLiteral("http://three.example/")}));
}

// Opening a javascript: link must show a warning box instead, keep the dialog open, and pass
// nothing to the opener.
void TestLinkCommands::openRefusalIsShown()
{
    QVERIFY(writeAll(LinkFileName, anchor() + "\r\nScript|javascript:alert(1)\r\n"));
    auto form = DialogFixture::shownForm();
    QVERIFY(form);
    clickRow(form.get(), 1);
    ModalAnswers answers;
    answers.then(ModalAnswers::press(QMessageBox::Ok));
    key(form.get(), Qt::Key_Return, Qt::ShiftModifier);
    QVERIFY(answers.allAnswered());
    QCOMPARE(answers.seen.value(0).icon, QMessageBox::Warning);
    QVERIFY2(answers.seen.value(0).label.contains(QLatin1String("javascript: and data: links are not opened")),
             qPrintable(answers.seen.value(0).label));
    QVERIFY(form->isVisible());
    QVERIFY(m_fixture.opener.urls().isEmpty());
}

// Each row is one drop: the MIME format, the raw data, the row it lands on (-1 below the last),
// the description typed if one is asked for, and the expected file bytes.
void TestLinkCommands::dropInsertsBelowEntry_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("row"); // -1: below the last entry
    QTest::addColumn<QString>("typed"); // the description asked for, if asked
    QTest::addColumn<QByteArray>("expected");

    const QByteArray one = anchor() + "\r\nOne|http://one.example/\r\n";
    const QByteArray rest = "Two|http://two.example/\r\nThree|http://three.example/\r\n";
    // The first line is the URL and the second the title, used without asking; the title is
    // written to the file as UTF-8.
    QTest::newRow("browser link with its title")
        << QStringLiteral("text/x-moz-url") << utf16(QStringLiteral("http://moz.example/page\nA Page \u00e9t\u00e9"))
        << 1 << QString() << one + "A Page \xc3\xa9t\xc3\xa9|http://moz.example/page\r\n" + rest;
    // The comment line is skipped, %20 is decoded to a space, only the first URI is added, and a
    // description is asked for.
    QTest::newRow("file manager: uri-list") << QStringLiteral("text/uri-list")
                                            << QByteArray("# a comment\r\nfile:///usr/share/doc/a%20b.html\r\n"
                                                          "file:///other\r\n")
                                            << 1 << QStringLiteral("Docs")
                                            << one + "Docs|file:///usr/share/doc/a b.html\r\n" + rest;
    // Surrounding spaces and the trailing newline are trimmed from the URL.
    QTest::newRow("plain text URL") << QStringLiteral("text/plain") << QByteArray("  https://plain.example/x?y=1\n")
                                    << 1 << QStringLiteral("Plain")
                                    << one + "Plain|https://plain.example/x?y=1\r\n" + rest;
    // Below the last entry the link is appended after "Three".
    QTest::newRow("below the last entry") << QStringLiteral("text/plain") << QByteArray("www.example.org") << -1
                                          << QStringLiteral("End") << ThreeLinks + "End|www.example.org\r\n";
    QTest::newRow("the description asked for is trimmed")
        << QStringLiteral("text/uri-list") << QByteArray("https://list.example/\r\n") << 1
        << QStringLiteral("  Listed  ") << one + "Listed|https://list.example/\r\n" + rest;
    // A title holding "|", the separator between description and URL on each file line, is not
    // used; a description is asked for instead.
    QTest::newRow("title with a separator is asked for")
        << QStringLiteral("text/x-moz-url") << utf16(QStringLiteral("http://t.example/\nA | B")) << 1
        << QStringLiteral("A - B") << one + "A - B|http://t.example/\r\n" + rest;
}

// Row 3 is selected first, so the insert position comes from the drop point, not the selection.
void TestLinkCommands::dropInsertsBelowEntry()
{
    QFETCH(QString, format);
    QFETCH(QByteArray, data);
    QFETCH(int, row);
    QFETCH(QString, typed);
    QFETCH(QByteArray, expected);
    QVERIFY(writeAll(LinkFileName, ThreeLinks));
    auto form = DialogFixture::shownForm();
    QVERIFY(form);
    clickRow(form.get(), 3);

    QMimeData mime;
    mime.setData(format, data);
    ModalAnswers answers;
    // A description prompt is expected only for rows with typed text; otherwise no modal should
    // appear, which the `unexpected` check confirms.
    if (!typed.isEmpty())
        answers.then(ModalAnswers::type(typed));
    // For -1 the drop lands 3 pixels above the viewport's bottom, left of centre, below the last
    // entry when the list is shorter than the viewport.
    const QPoint at = row < 0 ? QPoint(10, listOf(form.get())->viewport()->height() - 3) : rowCenter(form.get(), row);
    QVERIFY(drop(form.get(), at, &mime));

    QVERIFY(answers.allAnswered());
    QCOMPARE(answers.unexpected, 0);
    if (!typed.isEmpty()) {
        QCOMPARE(answers.seen.value(0).label, QStringLiteral("Enter description"));
        // The prompt must have some title, whatever its wording.
        QVERIFY(!answers.seen.value(0).title.isEmpty());
    }
    QCOMPARE(readAll(LinkFileName), expected);
}

// Words without a link, two lines of text, empty text and image data must all be refused, whether
// at entry or at the drop, and the file must stay unchanged.
void TestLinkCommands::dropOfOtherDataIsRefused()
{
    QVERIFY(writeAll(LinkFileName, ThreeLinks));
    auto form = DialogFixture::shownForm();
    QVERIFY(form);
    for (const QByteArray &text : {QByteArray("just some words"), QByteArray("two\nlines"), QByteArray("")}) {
        QMimeData mime;
        mime.setData(QStringLiteral("text/plain"), text);
        QVERIFY(!drop(form.get(), rowCenter(form.get(), 1), &mime));
    }
    QMimeData image;
    image.setData(QStringLiteral("image/png"), QByteArray("\x89PNG"));
    QVERIFY(!drop(form.get(), rowCenter(form.get(), 1), &image));
    QCOMPARE(readAll(LinkFileName), ThreeLinks);
}

// Dropping a URL already in the list asks first; Return answers the message, nothing is added, and
// the selection moves to the existing "Three" at row 3.
void TestLinkCommands::dropOfKnownUrlAsksFirst()
{
    QVERIFY(writeAll(LinkFileName, ThreeLinks));
    auto form = DialogFixture::shownForm();
    QVERIFY(form);
    QMimeData mime;
    mime.setData(QStringLiteral("text/x-moz-url"), utf16(QStringLiteral("http://three.example/\nThree again")));
    ModalAnswers answers;
    answers.then([](QWidget *box) { QTest::keyClick(box, Qt::Key_Return); });
    QVERIFY(drop(form.get(), rowCenter(form.get(), 1), &mime));
    QVERIFY(answers.allAnswered());
    QVERIFY2(answers.seen.value(0).label.contains(QLatin1String("\"Three\"")), qPrintable(answers.seen.value(0).label));
    QCOMPARE(readAll(LinkFileName), ThreeLinks);
    QCOMPARE(form->itemIndex(), 3);
}

// Each row gives the clipboard text, the selected row (-1 none), the queued answers, the expected
// file and a text the first message must contain; with no such text, the first modal must be the
// description prompt.
void TestLinkCommands::pasteAddsClipboardLink_data()
{
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<int>("selected"); // -1: none
    QTest::addColumn<ModalAnswers::Answers>("answers");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<QString>("told"); // in the first message, if one
    const QByteArray one = anchor() + "\r\nOne|http://one.example/\r\n";
    const QByteArray rest = "Two|http://two.example/\r\nThree|http://three.example/\r\n";
    const ModalAnswers::Answers ok{ModalAnswers::press(QMessageBox::Ok)};
    // The clipboard text is trimmed and the link inserted below row 1.
    QTest::newRow("below the selection") << QStringLiteral(" https://pasted.example/a ") << 1
                                         << ModalAnswers::Answers{ModalAnswers::type(QStringLiteral("Pasted"))}
                                         << one + "Pasted|https://pasted.example/a\r\n" + rest << QString();
    QTest::newRow("nothing selected: at the end") << QStringLiteral("www.pasted.example") << -1
                                                  << ModalAnswers::Answers{ModalAnswers::type(QStringLiteral("End"))}
                                                  << ThreeLinks + "End|www.pasted.example\r\n" << QString();
    // Escaping the description prompt adds nothing.
    QTest::newRow("description cancelled") << QStringLiteral("http://pasted.example/") << 1
                                           << ModalAnswers::Answers{ModalAnswers::escape()} << ThreeLinks << QString();
    QTest::newRow("the description typed is trimmed")
        << QStringLiteral("https://pasted.example/b") << 1
        << ModalAnswers::Answers{ModalAnswers::type(QStringLiteral(" Pasted "))}
        << one + "Pasted|https://pasted.example/b\r\n" + rest << QString();
    // Refusals show one message, answered with Ok, and leave the file unchanged.
    QTest::newRow("a control character refused") << QStringLiteral("https://pasted.example/\x01") << 1 << ok
                                                 << ThreeLinks << QStringLiteral("control character U+0001");
    QTest::newRow("javascript refused") << QStringLiteral("javascript:alert(1)") << 1 << ok << ThreeLinks
                                        << QStringLiteral("javascript: and data: links are not opened");
    // A known URL shows a message naming the existing entry; Enter answers it and nothing is
    // added.
    QTest::newRow("known URL: go to existing") << QStringLiteral("http://three.example/") << 1
                                               << ModalAnswers::Answers{ModalAnswers::enter()} << ThreeLinks
                                               << QStringLiteral("already in the list as \"Three\"");
    QTest::newRow("no link on the clipboard") << QStringLiteral("just words") << 1 << ok << ThreeLinks
                                              << QStringLiteral("no link");
}

// Ctrl+V must take a link from the clipboard, ask or refuse as each row says, and never change the
// clipboard.
void TestLinkCommands::pasteAddsClipboardLink()
{
    QFETCH(QString, clipboard);
    QFETCH(int, selected);
    QFETCH(ModalAnswers::Answers, answers);
    QFETCH(QByteArray, expected);
    QFETCH(QString, told);
    QVERIFY(writeAll(LinkFileName, ThreeLinks));
    auto form = DialogFixture::shownForm();
    QVERIFY(form);
    // With no selection, the link goes to the end of the list.
    if (selected < 0)
        listOf(form.get())->selectionModel()->clear();
    else
        clickRow(form.get(), selected);
    QGuiApplication::clipboard()->setText(clipboard);

    ModalAnswers modal;
    modal.then(answers);
    key(form.get(), Qt::Key_V, Qt::ControlModifier);
    QVERIFY(modal.allAnswered());
    QCOMPARE(modal.unexpected, 0);
    QCOMPARE(readAll(LinkFileName), expected);
    if (!told.isEmpty())
        QVERIFY2(modal.seen.value(0).label.contains(told), qPrintable(modal.seen.value(0).label));
    else
        QCOMPARE(modal.seen.value(0).label, QStringLiteral("Enter description"));
    // The clipboard is read, never changed.
    QCOMPARE(QGuiApplication::clipboard()->text(), clipboard);
}

// F1 shows an information box listing the keys, including several that have no menu entry: Escape,
// Ctrl+Y, Ctrl+F, Home, End and Shift+F10.
void TestLinkCommands::f1ShowsTheKeys()
{
    QVERIFY(writeAll(LinkFileName, ThreeLinks));
    auto form = DialogFixture::shownForm();
    QVERIFY(form);
    ModalAnswers answers;
    answers.then(ModalAnswers::press(QMessageBox::Ok));
    key(form.get(), Qt::Key_F1);
    QVERIFY(answers.allAnswered());
    QCOMPARE(answers.seen.value(0).icon, QMessageBox::Information);
    const QString keys = answers.seen.value(0).label;
    // Every key the context menu shows, and those it cannot.
    for (const char *name : {"Enter", "Shift+Enter", "Escape", "Insert", "Ctrl+V", "Delete", "F2", "F3", "Alt+Up",
                             "Ctrl+Z", "Ctrl+Y", "Ctrl+C", "Ctrl+F", "Ctrl+D", "Home", "End", "Shift+F10", "F1"})
        QVERIFY2(keys.contains(QLatin1String(name)), name);
    // The dialog stays open and the file unchanged.
    QVERIFY(form->isVisible());
    QCOMPARE(readAll(LinkFileName), ThreeLinks);
}

// Paints row 1's delegate into a 200-pixel-wide image and compares it pixel for pixel with an
// image drawn by hand: Base fill, then the text elided on the right, one pixel in from the top and
// left. The form is built but never shown.
void TestLinkCommands::longDescriptionEndsInEllipsis()
{
    const QByteArray longText = "A description far too long to fit in the list, and then some more words";
    QVERIFY(writeAll(LinkFileName, anchor() + "\r\n" + longText + "|http://long.example/\r\n"));
    TLinkForm form(LinkFileName);
    QListView *view = listOf(&form);
    const QModelIndex index = view->model()->index(1, 0);

    QStyleOptionViewItem option;
    option.font = view->font();
    option.palette = view->palette();
    option.state = QStyle::State_Enabled | QStyle::State_Active;
    // The height comes from the delegate's own size hint, so only the width limits the text.
    option.rect = QRect(0, 0, 200, view->itemDelegate()->sizeHint(option, index).height());
    QImage drawn(option.rect.size(), QImage::Format_ARGB32);
    {
        QPainter painter(&drawn);
        view->itemDelegate()->paint(&painter, option, index);
    }

    const QRect textRect = option.rect.adjusted(1, 1, 0, 0);
    const QString elided = QFontMetrics(option.font).elidedText(QString::fromLatin1(longText), Qt::ElideRight,
                                                                textRect.width());
    // Checks that the text really is too long for the width; otherwise both images would show the
    // full text and prove nothing about elision.
    QVERIFY2(elided.endsWith(QChar(0x2026)), qPrintable(elided));
    QImage expected(drawn.size(), QImage::Format_ARGB32);
    {
        QPainter painter(&expected);
        painter.fillRect(option.rect, option.palette.brush(QPalette::Base));
        painter.setPen(option.palette.color(QPalette::Text));
        painter.setFont(option.font);
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, elided);
    }
    // Any difference in fill, inset, font, colour or elision fails the comparison.
    QVERIFY(drawn == expected);
}

// The description holds characters that look like HTML and the URL holds "&". The tooltip, read
// back as HTML, must give the literal text: description, newline, URL.
void TestLinkCommands::rowTooltipShowsDescriptionAndUrl()
{
    QVERIFY(writeAll(LinkFileName, anchor() + "\r\n<b>Bold?</b> & more|http://x.example/a?b=1&c=2\r\n"));
    auto form = DialogFixture::shownForm();
    QVERIFY(form);
    QWidget *viewport = listOf(form.get())->viewport();
    const QPoint at = rowCenter(form.get(), 1);
    QHelpEvent help(QEvent::ToolTip, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &help);
    // QTRY_ waits, since the tooltip may not be visible at once.
    QTRY_VERIFY(QToolTip::isVisible());
    // Shown as the plain text it is, description then URL.
    QTextDocument shown;
    shown.setHtml(QToolTip::text());
    QCOMPARE(shown.toPlainText(), QStringLiteral("<b>Bold?</b> & more\nhttp://x.example/a?b=1&c=2"));
    // Hidden so the tooltip does not carry over into later tests.
    QToolTip::hideText();
}

// The anchor plus 39 long entries give 40 rows, so the last index is 39. After End, no horizontal
// scroll bar may show, and the last row must lie fully inside the viewport at exactly its width.
void TestLinkCommands::noHorizontalScrollBarOverLastRow()
{
    QByteArray file = anchor() + "\r\n";
    for (int i = 1; i < 40; ++i)
        file += "Entry " + QByteArray::number(i) + " with a description much longer than the list is wide|http://"
                + QByteArray::number(i) + ".example/\r\n";
    QVERIFY(writeAll(LinkFileName, file));
    auto form = DialogFixture::shownForm();
    QVERIFY(form);
    QListView *view = listOf(form.get());
    key(form.get(), Qt::Key_End);
    QVERIFY(!view->horizontalScrollBar()->isVisible());
    const QRect last = view->visualRect(view->model()->index(39, 0));
    QVERIFY(view->viewport()->rect().contains(last));
    QCOMPARE(last.width(), view->viewport()->width());
}

// QTEST_MAIN creates the application and runs each private slot as a test. The moc file is
// included because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestLinkCommands)
#include "tst_linkcommands.moc"
