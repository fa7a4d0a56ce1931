// Changing links in place and taking changes back, through the real dialog
// and file: undo and redo, editing, moving and the duplicate check.
#include "dialogfixture.h"
#include "formgestures.h"
#include "modalanswers.h"

#include <QMimeData>
#include <QSaveFile>

#include <functional>

namespace {

// A Latin-1 entry and an empty description too: undo must give back the
// exact bytes, not what the dialog would write for them.
const QByteArray MixedLinks = anchor() + "\r\n"
                                         "One|http://one.example/\r\n"
                                         "Caf\xe9|http://caf\xe9.example/\r\n"
                                         "|http://bare.example/\r\n"
                                         "Three|http://three.example/\r\n";

// Sends the key to the form's list, so undo, insert, edit and move shortcuts fire as if typed with
// the list focused. Test methods that fetch an int column named `key` shadow this helper and must
// call it as `::key`.
void key(TLinkForm *form, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    QTest::keyClick(listOf(form), key, modifiers);
}

// What a browser puts in text/x-moz-url: UTF-16, the URL and the title.
QByteArray mozUrl(const QString &text)
{
    return QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
}

// The enter event goes first, as in a real drag, so the view has a drag under way at the row
// centre when the drop arrives. Both events are delivered synchronously with sendEvent, with no
// drag loop.
void dropOnRow(QWidget *form, int row, QMimeData *mime)
{
    QWidget *viewport = listOf(form)->viewport();
    const QPoint at = rowCenter(form, row);
    QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    QDropEvent drop(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
}

// Text a browser drags, dropped onto entry `row`.
FormGesture mozUrlDropGesture(const QString &text, int row)
{
    // Captures text and row by value and builds the mime data on each run. It lives on the stack,
    // so the view only sees it during the two events.
    return [text, row](QWidget *form) {
        QMimeData mime;
        mime.setData(QStringLiteral("text/x-moz-url"), mozUrl(text));
        dropOnRow(form, row, &mime);
    };
}

// More links than the list lays out in its first batch.
QByteArray manyLinks(int count)
{
    // The anchor line counts as the first entry, so `count` entries means the anchor plus "Link 1"
    // to "Link count-1". Row n (n ≥ 1) is then "Link n". For example, manyLinks(30000) puts "Link
    // 20000" at row 20000.
    QByteArray bytes = anchor() + "\r\n";
    for (int i = 1; i < count; ++i)
        bytes += "Link " + QByteArray::number(i) + "|http://example.com/" + QByteArray::number(i) + "\r\n";
    return bytes;
}

// The description of the row at the top of the list's view.
QString topDescription(TLinkForm *form)
{
    // (1, 1) is just inside the viewport's top-left corner, so this is the row drawn there. It is
    // an empty string if no row covers that point.
    return listOf(form)->indexAt(QPoint(1, 1)).data().toString();
}

// Something that changes the list while row `row` is selected.
using ListChange = std::function<void(TLinkForm *form, int row)>;

} // namespace

// Lets QTest::addColumn and QFETCH store a std::function in the data table.
Q_DECLARE_METATYPE(ListChange)

class TestLinkEditing : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls these slots by name, and each forwards to the one fixture. init runs before
    // every test function and every data row. Its QVERIFY fails that row if setup fails.
    void initTestCase() { m_fixture.initTestCase(); }
    void cleanupTestCase() { m_fixture.cleanupTestCase(); }
    void init() { QVERIFY(m_fixture.init()); }

    void undoRestoresFileByteForByte_data();
    void undoRestoresFileByteForByte();
    void undoAndRedoSeveralSteps();
    void failedUndoKeepsListFileAndHistory();
    void nothingToUndoChangesNothing();

    void editInPlace_data();
    void editInPlace();
    void editRefusesWhatFileCannotHold_data();
    void editRefusesWhatFileCannotHold();
    void firstEntryIsNotEdited_data();
    void firstEntryIsNotEdited();
    void unchangedEditSavesNothing();
    void typedValuesAreStoredTrimmed_data();
    void typedValuesAreStoredTrimmed();

    void moveKeepsSelection_data();
    void moveKeepsSelection();

    void duplicateUrlAsksFirst_data();
    void duplicateUrlAsksFirst();
    void duplicateHiddenByFilterIsShown();
    void duplicateFoundInTheFilesEncoding();

    void changeFarDownKeepsTheViewInPlace_data();
    void changeFarDownKeepsTheViewInPlace();

private:
    // Shared by all test functions of this object.
    DialogFixture m_fixture;
};

// Each row makes one change with entry 2 selected, the Latin-1 entry of MixedLinks. The expected
// bytes show that unchanged lines keep their own bytes, including the Latin-1 byte and the empty
// description.
void TestLinkEditing::undoRestoresFileByteForByte_data()
{
    QTest::addColumn<ModalAnswers::Answers>("replies");
    QTest::addColumn<FormGesture>("change"); // with entry 2 selected
    QTest::addColumn<QByteArray>("changed");
    // Insert asks for the URL first, then the description. The new entry goes below the selected
    // one, at row 3.
    QTest::newRow("insert") << ModalAnswers::Answers{ModalAnswers::type(QStringLiteral("http://new.example/")),
                                                     ModalAnswers::type(QStringLiteral("New"))}
                            << keyGesture(Qt::Key_Insert)
                            << anchor() + "\r\nOne|http://one.example/\r\nCaf\xe9|http://caf\xe9.example/\r\n"
                                          "New|http://new.example/\r\n|http://bare.example/\r\nThree|http://three.example/\r\n";
    // Delete asks for one confirmation and removes the Latin-1 entry.
    QTest::newRow("delete") << ModalAnswers::Answers{ModalAnswers::press(QMessageBox::Ok)} << keyGesture(Qt::Key_Delete)
                            << anchor() + "\r\nOne|http://one.example/\r\n|http://bare.example/\r\n"
                                          "Three|http://three.example/\r\n";
    // The edited description is written back with the single Latin-1 byte, not as UTF-8. The line
    // keeps the encoding the file already uses.
    QTest::newRow("edit description (F2)")
        << ModalAnswers::Answers{ModalAnswers::type(QStringLiteral("Caf\u00e9 au lait"))} << keyGesture(Qt::Key_F2)
        << anchor() + "\r\nOne|http://one.example/\r\nCaf\xe9 au lait|http://caf\xe9.example/\r\n"
                      "|http://bare.example/\r\nThree|http://three.example/\r\n";
    // Only the URL part changes. The description bytes stay as they were.
    QTest::newRow("edit URL (F3)") << ModalAnswers::Answers{ModalAnswers::type(QStringLiteral("http://cafe.example/"))}
                                   << keyGesture(Qt::Key_F3)
                                   << anchor() + "\r\nOne|http://one.example/\r\nCaf\xe9|http://cafe.example/\r\n"
                                                 "|http://bare.example/\r\nThree|http://three.example/\r\n";
    // Alt+Up swaps the entry with "One" above it. An empty reply list means no dialog may open.
    QTest::newRow("move up") << ModalAnswers::Answers{} << keyGesture(Qt::Key_Up, Qt::AltModifier)
                             << anchor() + "\r\nCaf\xe9|http://caf\xe9.example/\r\nOne|http://one.example/\r\n"
                                           "|http://bare.example/\r\nThree|http://three.example/\r\n";
    // Alt+Down swaps the entry with the one below, the entry that has an empty description.
    QTest::newRow("move down") << ModalAnswers::Answers{} << keyGesture(Qt::Key_Down, Qt::AltModifier)
                               << anchor() + "\r\nOne|http://one.example/\r\n|http://bare.example/\r\n"
                                             "Caf\xe9|http://caf\xe9.example/\r\nThree|http://three.example/\r\n";
    // A drop onto row 2 adds the entry below it, in the same place Insert would, with no prompts.
    QTest::newRow("drop") << ModalAnswers::Answers{}
                          << mozUrlDropGesture(QStringLiteral("http://dropped.example/\nDropped"), 2)
                          << anchor() + "\r\nOne|http://one.example/\r\nCaf\xe9|http://caf\xe9.example/\r\n"
                                        "Dropped|http://dropped.example/\r\n|http://bare.example/\r\n"
                                        "Three|http://three.example/\r\n";
}

// After the change, undo must give back MixedLinks byte for byte. Both redo shortcuts,
// Ctrl+Shift+Z and Ctrl+Y, must then reapply the change. Alternating undo and redo twice checks
// that a redo does not use up the history.
void TestLinkEditing::undoRestoresFileByteForByte()
{
    QFETCH(ModalAnswers::Answers, replies);
    QFETCH(FormGesture, change);
    QFETCH(QByteArray, changed);
    QVERIFY(writeAll(LinkFileName, MixedLinks));
    auto form = DialogFixture::shownForm();
    QVERIFY(form);
    clickRow(form.get(), 2);

    // Replies are queued before the change, because the change opens its modal dialogs while the
    // gesture runs.
    ModalAnswers answers;
    answers.then(replies);
    change(form.get());
    // allAnswered means every queued reply was used. unexpected == 0 means no extra dialog
    // appeared.
    QVERIFY(answers.allAnswered());
    QCOMPARE(answers.unexpected, 0);
    QCOMPARE(readAll(LinkFileName), changed);

    key(form.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(readAll(LinkFileName), MixedLinks);
    key(form.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(readAll(LinkFileName), changed);
    key(form.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(readAll(LinkFileName), MixedLinks);
    key(form.get(), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(readAll(LinkFileName), changed);
}

// states[0] is the starting file. Each later entry is the file after one more change, so undo can
// walk back through them and redo forward.
void TestLinkEditing::undoAndRedoSeveralSteps()
{
    QVERIFY(writeAll(LinkFileName, ThreeLinks));
    auto form = DialogFixture::shownForm();
    QVERIFY(form);
    QList<QByteArray> states{ThreeLinks};

    clickRow(form.get(), 1);
    ModalAnswers answers;
    answers.then(ModalAnswers::type(QStringLiteral("http://four.example/")))
        .then(ModalAnswers::type(QStringLiteral("Four")))
        .then(ModalAnswers::press(QMessageBox::Ok));
    key(form.get(), Qt::Key_Insert);
    states.append(readAll(LinkFileName));
    // Insert keeps the selection on "One" at row 1, with "Four" added below it. Alt+Down then
    // gives anchor, Four, One, Two, Three. Row 3 is now "Two", so the delete leaves anchor, Four,
    // One, Three.
    key(form.get(), Qt::Key_Down, Qt::AltModifier);
    states.append(readAll(LinkFileName));
    clickRow(form.get(), 3);
    key(form.get(), Qt::Key_Delete);
    states.append(readAll(LinkFileName));
    QVERIFY(answers.allAnswered());
    QCOMPARE(states.last(), anchor() + "\r\nFour|http://four.example/\r\nOne|http://one.example/\r\n"
                                       "Three|http://three.example/\r\n");

    // Starts at the next-to-last state and walks down to states[0], one undo per step: three undos
    // here.
    for (int step = int(states.size()) - 2; step >= 0; --step) {
        key(form.get(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(readAll(LinkFileName), states.at(step));
    }
    // Everything is undone, so the list shows the anchor and the three original links.
    QCOMPARE(shownDescriptions(form.get()).size(), 4);
    for (int step = 1; step < states.size(); ++step) {
        key(form.get(), Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(readAll(LinkFileName), states.at(step));
    }
    // A new change after an undo drops what could be redone.
    key(form.get(), Qt::Key_Z, Qt::ControlModifier);
    // One undo leaves anchor, Four, One, Two, Three. Row 3 is "Two", which Alt+Up moves above
    // "One".
    clickRow(form.get(), 3);
    key(form.get(), Qt::Key_Up, Qt::AltModifier);
    const QByteArray afterNewChange = readAll(LinkFileName);
    // Redo has nothing to reapply, so the file must stay as the new change left it.
    key(form.get(), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(readAll(LinkFileName), afterNewChange);
}

// Deletes "Two" and then undoes while the file size is limited. The failed write must leave the
// list, the file and the undo step untouched.
void TestLinkEditing::failedUndoKeepsListFileAndHistory()
{
    QVERIFY(writeAll(LinkFileName, ThreeLinks));
    auto form = DialogFixture::shownForm();
    QVERIFY(form);
    clickRow(form.get(), 2);
    ModalAnswers answers;
    // The first Ok confirms the delete. The second dismisses the error box from the failed undo.
    answers.then(ModalAnswers::press(QMessageBox::Ok)).then(ModalAnswers::press(QMessageBox::Ok));
    key(form.get(), Qt::Key_Delete);
    const QByteArray deleted = readAll(LinkFileName);
    {
        // The limit lives only inside these braces, so it covers this one undo. The write made
        // during that undo fails, as the Critical box checked below shows.
        FileSizeLimit limit(64);
        key(form.get(), Qt::Key_Z, Qt::ControlModifier);
    }
    QVERIFY(answers.allAnswered());
    QCOMPARE(answers.seen.size(), 2);
    QCOMPARE(answers.seen[1].icon, QMessageBox::Critical);
    QVERIFY2(answers.seen[1].label.contains(QLatin1String("File too large")), qPrintable(answers.seen[1].label));
    QCOMPARE(readAll(LinkFileName), deleted);
    // Three entries: the anchor plus the two links left after the delete.
    QCOMPARE(form->linkCount(), 3);

    // The step is still there to undo once the file can be written.
    key(form.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(readAll(LinkFileName), ThreeLinks);
    QCOMPARE(form->linkCount(), 4);
    // The restored entry is selected again, back at its old row 2.
    QCOMPARE(form->itemIndex(), 2);
}

// With empty history, none of the three shortcuts may open a dialog, write the file or move the
// selection from row 0. An answers object with nothing queued records any dialog that does appear.
void TestLinkEditing::nothingToUndoChangesNothing()
{
    QVERIFY(writeAll(LinkFileName, ThreeLinks));
    auto form = DialogFixture::shownForm();
    QVERIFY(form);
    ModalAnswers answers;
    key(form.get(), Qt::Key_Z, Qt::ControlModifier);
    key(form.get(), Qt::Key_Y, Qt::ControlModifier);
    key(form.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    // Gives queued events time to run, so a dialog that opens late would still be recorded in
    // seen.
    QTest::qWait(20);
    QVERIFY(answers.seen.isEmpty());
    QCOMPARE(readAll(LinkFileName), ThreeLinks);
    QCOMPARE(form->itemIndex(), 0);
}

void TestLinkEditing::editInPlace_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("F2: description") << int(Qt::Key_F2) << QStringLiteral("Enter description")
                                     << QStringLiteral("Two") << QStringLiteral("Second \u00e9dition")
                                     << QByteArray("Second \xc3\xa9" "dition|http://two.example/");
    QTest::newRow("F3: URL") << int(Qt::Key_F3) << QStringLiteral("Enter URL") << QStringLiteral("http://two.example/")
                             << QStringLiteral("https://2.example/") << QByteArray("Two|https://2.example/");
    // An emptied description leaves the line starting with the separator.
    QTest::newRow("F2: emptied") << int(Qt::Key_F2) << QStringLiteral("Enter description") << QStringLiteral("Two")
                                 << QString() << QByteArray("|http://two.example/");
}

// Checks the prompt's title, label and starting value, then the rewritten line. The entry must
// stay selected at row 2.
void TestLinkEditing::editInPlace()
{
    QFETCH(int, key);
    QFETCH(QString, label);
    QFETCH(QString, current);
    QFETCH(QString, typed);
    QFETCH(QByteArray, line);
    QVERIFY(writeAll(LinkFileName, ThreeLinks));
    auto form = DialogFixture::shownForm();
    QVERIFY(form);
    clickRow(form.get(), 2);

    ModalAnswers answers;
    // The empty value is supplied with paste. Any other value is typed.
    answers.then(typed.isEmpty() ? ModalAnswers::paste(typed) : ModalAnswers::type(typed));
    ::key(form.get(), Qt::Key(key));
    QVERIFY(answers.allAnswered());
    QCOMPARE(answers.seen.size(), 1);
    QCOMPARE(answers.seen[0].title, QStringLiteral("Edit Link"));
    QCOMPARE(answers.seen[0].label, label);
    QCOMPARE(answers.seen[0].value, current);

    QByteArray expected = ThreeLinks;
    expected.replace("Two|http://two.example/", line);
    QCOMPARE(readAll(LinkFileName), expected);
    // Edited where it stands, still selected, the status bar up to date.
    QCOMPARE(form->itemIndex(), 2);
    QCOMPARE(statusText(form.get()), QString::fromUtf8(line.mid(line.indexOf('|') + 1)));
}

// Each row holds a value that is refused and text the error box must contain. Control characters
// are reported by their code point in U+ form.
void TestLinkEditing::editRefusesWhatFileCannotHold_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("reason");
    QTest::newRow("line break in description") << int(Qt::Key_F2) << QStringLiteral("a\nb")
                                               << QStringLiteral("line break");
    QTest::newRow("carriage return in URL") << int(Qt::Key_F3) << QStringLiteral("http://a/\rb")
                                            << QStringLiteral("line break");
    QTest::newRow("URL emptied") << int(Qt::Key_F3) << QString() << QStringLiteral("A link needs a URL");
    QTest::newRow("URL of blanks") << int(Qt::Key_F3) << QStringLiteral("   ") << QStringLiteral("A link needs a URL");
    QTest::newRow("control character in URL") << int(Qt::Key_F3) << QStringLiteral("http://a/\x01")
                                              << QStringLiteral("control character U+0001");
    QTest::newRow("escape sequence in description") << int(Qt::Key_F2) << QStringLiteral("\x1b[2Jx")
                                                    << QStringLiteral("control character U+001B");
}

// The refused value is pasted and the error box is confirmed with Ok. The prompt then reopens
// still holding the refused value, and Escape abandons the edit, so the file must be unchanged.
void TestLinkEditing::editRefusesWhatFileCannotHold()
{
    QFETCH(int, key);
    QFETCH(QString, value);
    QFETCH(QString, reason);
    QVERIFY(writeAll(LinkFileName, ThreeLinks));
    auto form = DialogFixture::shownForm();
    QVERIFY(form);
    clickRow(form.get(), 1);
    ModalAnswers answers;
    answers.then(ModalAnswers::paste(value)).then(ModalAnswers::press(QMessageBox::Ok)).then(ModalAnswers::escape());
    ::key(form.get(), Qt::Key(key));
    QVERIFY(answers.allAnswered());
    QCOMPARE(answers.seen.size(), 3);
    QVERIFY2(answers.seen[1].label.contains(reason), qPrintable(answers.seen[1].label));
    QCOMPARE(answers.seen[2].title, QStringLiteral("Edit Link"));
    QCOMPARE(answers.seen[2].value, value);
    QCOMPARE(readAll(LinkFileName), ThreeLinks);
}

// Both edit shortcuts are tried on entry 0.
void TestLinkEditing::firstEntryIsNotEdited_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("F2") << int(Qt::Key_F2);
    QTest::newRow("F3") << int(Qt::Key_F3);
}

// The form opens with entry 0 selected. F2 and F3 on it show a message box instead of a prompt,
// and nothing is written.
void TestLinkEditing::firstEntryIsNotEdited()
{
    QFETCH(int, key);
    QVERIFY(writeAll(LinkFileName, ThreeLinks));
    auto form = DialogFixture::shownForm();
    QVERIFY(form);
    QCOMPARE(form->itemIndex(), 0);
    ModalAnswers answers;
    answers.then(ModalAnswers::press(QMessageBox::Ok));
    ::key(form.get(), Qt::Key(key));
    QVERIFY(answers.allAnswered());
    QCOMPARE(answers.seen.size(), 1);
    QCOMPARE(answers.seen[0].kind, QStringLiteral("message"));
    QCOMPARE(answers.seen[0].title, QStringLiteral("Edit Link"));
    QVERIFY2(answers.seen[0].label.contains(QLatin1String("first link cannot be edited")),
             qPrintable(answers.seen[0].label));
    QCOMPARE(readAll(LinkFileName), ThreeLinks);
}

// The Latin-1 entry makes any rewrite visible. Return keeps the prompt's current value. The undo
// afterwards must also leave the bytes alone, which shows that no step was recorded.
void TestLinkEditing::unchangedEditSavesNothing()
{
    // Confirming the value as it was is no change: nothing saved, nothing to undo.
    const QByteArray latin1 = anchor() + "\r\nCaf\xe9|http://caf\xe9.example/\r\n";
    QVERIFY(writeAll(LinkFileName, latin1));
    auto form = DialogFixture::shownForm();
    QVERIFY(form);
    clickRow(form.get(), 1);
    ModalAnswers answers;
    answers.then([](QWidget *prompt) { QTest::keyClick(prompt, Qt::Key_Return); });
    key(form.get(), Qt::Key_F2);
    QVERIFY(answers.allAnswered());
    QCOMPARE(readAll(LinkFileName), latin1);
    key(form.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(readAll(LinkFileName), latin1);
}

// Blanks around typed values are dropped before saving. In the Insert row, URL and description are
// pasted in prompt order, and the new line lands below "Two".
void TestLinkEditing::typedValuesAreStoredTrimmed_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QByteArray>("line"); // what "Two|http://two.example/" becomes, or Insert adds below it
    QTest::newRow("Insert") << int(Qt::Key_Insert)
                            << QStringList{QStringLiteral("  https://new.example/ "), QStringLiteral(" New  ")}
                            << QByteArray("Two|http://two.example/\r\nNew|https://new.example/");
    QTest::newRow("F2") << int(Qt::Key_F2) << QStringList{QStringLiteral("  Deux ")}
                        << QByteArray("Deux|http://two.example/");
    QTest::newRow("F3") << int(Qt::Key_F3) << QStringList{QStringLiteral(" https://2.example/  ")}
                        << QByteArray("Two|https://2.example/");
    // The same value with blanks around it is no change.
    QTest::newRow("F3, blanks only added") << int(Qt::Key_F3) << QStringList{QStringLiteral(" http://two.example/ ")}
                                           << QByteArray("Two|http://two.example/");
}

// Each pasted value answers one prompt, in order.
void TestLinkEditing::typedValuesAreStoredTrimmed()
{
    QFETCH(int, key);
    QFETCH(QStringList, typed);
    QFETCH(QByteArray, line);
    QVERIFY(writeAll(LinkFileName, ThreeLinks));
    auto form = DialogFixture::shownForm();
    QVERIFY(form);
    clickRow(form.get(), 2);
    ModalAnswers answers;
    for (const QString &value : std::as_const(typed))
        answers.then(ModalAnswers::paste(value));
    ::key(form.get(), Qt::Key(key));
    QVERIFY(answers.allAnswered());
    QCOMPARE(answers.unexpected, 0);
    QByteArray expected = ThreeLinks;
    expected.replace("Two|http://two.example/", line);
    QCOMPARE(readAll(LinkFileName), expected);
    // As the file is: a fresh opening shows the same.
    QCOMPARE(form->linkCount(), int(expected.count("\r\n")));
}

// Alt+arrow moves the selected entry, and the selection follows it. The last entry cannot go down.
// Entry 1 cannot go above entry 0, and entry 0 never moves.
void TestLinkEditing::moveKeepsSelection_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("selectedAfter");
    QTest::addColumn<QStringList>("order");
    const QString anchorText = QStringLiteral("Vandrell's Delphi Resources");
    const QString one = QStringLiteral("One"), two = QStringLiteral("Two"), three = QStringLiteral("Three");
    QTest::newRow("up") << 2 << int(Qt::Key_Up) << 1 << QStringList{anchorText, two, one, three};
    QTest::newRow("down") << 2 << int(Qt::Key_Down) << 3 << QStringList{anchorText, one, three, two};
    QTest::newRow("last stays down") << 3 << int(Qt::Key_Down) << 3 << QStringList{anchorText, one, two, three};
    QTest::newRow("nothing goes above the first") << 1 << int(Qt::Key_Up) << 1
                                                  << QStringList{anchorText, one, two, three};
    QTest::newRow("the first never moves") << 0 << int(Qt::Key_Down) << 0 << QStringList{anchorText, one, two, three};
}

void TestLinkEditing::moveKeepsSelection()
{
    QFETCH(int, row);
    QFETCH(int, key);
    QFETCH(int, selectedAfter);
    QFETCH(QStringList, order);
    QVERIFY(writeAll(LinkFileName, ThreeLinks));
    auto form = DialogFixture::shownForm();
    QVERIFY(form);
    clickRow(form.get(), row);
    // The status text taken before the move must match afterwards, since the same entry stays
    // selected.
    const QString status = statusText(form.get());
    ::key(form.get(), Qt::Key(key), Qt::AltModifier);
    QCOMPARE(shownDescriptions(form.get()), order);
    QCOMPARE(form->itemIndex(), selectedAfter);
    QCOMPARE(statusText(form.get()), status);
    // An unchanged selection means nothing moved, so the file must be untouched. Otherwise the
    // description now at row 2 must appear in the file followed by the separator.
    if (selectedAfter == row)
        QCOMPARE(readAll(LinkFileName), ThreeLinks);
    else
        QVERIFY(readAll(LinkFileName).contains(order.at(2).toLatin1() + "|"));
    // Saved in the new order.
    auto reopened = DialogFixture::shownForm();
    QVERIFY(reopened);
    QCOMPARE(shownDescriptions(reopened.get()), order);
}

// With row 3 selected, Insert with a URL already held by "Two" asks first. Enter and Escape both
// add nothing and select "Two" at row 2. "Add anyway" asks for a description and appends below
// "Three", which stays selected.
void TestLinkEditing::duplicateUrlAsksFirst_data()
{
    QTest::addColumn<ModalAnswers::Answers>("replies"); // to the question, and what follows
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("status");
    const QString two = QStringLiteral("http://two.example/");
    QTest::newRow("Enter: the default, Go to existing") << ModalAnswers::Answers{ModalAnswers::enter()} << ThreeLinks
                                                        << 2 << two;
    QTest::newRow("Escape") << ModalAnswers::Answers{ModalAnswers::escape()} << ThreeLinks << 2 << two;
    // Stored trimmed, as every client stores a typed value.
    QTest::newRow("Add anyway") << ModalAnswers::Answers{ModalAnswers::click(QStringLiteral("Add anyway")),
                                                         ModalAnswers::type(QStringLiteral("Two again"))}
                                << ThreeLinks + "Two again|http://two.example/\r\n" << 3
                                << QStringLiteral("http://three.example/");
}

void TestLinkEditing::duplicateUrlAsksFirst()
{
    QFETCH(ModalAnswers::Answers, replies);
    QFETCH(QByteArray, expected);
    QFETCH(int, selected);
    QFETCH(QString, status);
    QVERIFY(writeAll(LinkFileName, ThreeLinks));
    auto form = DialogFixture::shownForm();
    QVERIFY(form);
    clickRow(form.get(), 3);

    ModalAnswers answers;
    // The blanks around the URL are trimmed before the comparison, so this still matches "Two".
    answers.then(ModalAnswers::type(QStringLiteral("  http://two.example/ "))).then(replies);
    key(form.get(), Qt::Key_Insert);

    QVERIFY(answers.allAnswered());
    QCOMPARE(answers.unexpected, 0);
    QCOMPARE(answers.seen[1].kind, QStringLiteral("message"));
    // The question names the existing entry's description in quotes, and "Go to existing" is its
    // default button.
    QVERIFY2(answers.seen[1].label.contains(QLatin1String("\"Two\"")), qPrintable(answers.seen[1].label));
    QCOMPARE(answers.seen[1].defaultButton, QStringLiteral("Go to existing"));
    QCOMPARE(readAll(LinkFileName), expected);
    QCOMPARE(form->itemIndex(), selected);
    QCOMPARE(statusText(form.get()), status);
}

// Typing into the list filters it down to "Three". The URL of hidden "One" is entered, and Return
// takes the default. All four rows must be shown again, with "One" selected at row 1 and the file
// unchanged.
void TestLinkEditing::duplicateHiddenByFilterIsShown()
{
    QVERIFY(writeAll(LinkFileName, ThreeLinks));
    auto form = DialogFixture::shownForm();
    QVERIFY(form);
    QTest::keyClicks(listOf(form.get()), QStringLiteral("three"));
    QCOMPARE(shownDescriptions(form.get()), QStringList{QStringLiteral("Three")});
    ModalAnswers answers;
    answers.then(ModalAnswers::type(QStringLiteral("http://one.example/")))
        .then([](QWidget *box) { QTest::keyClick(box, Qt::Key_Return); });
    key(form.get(), Qt::Key_Insert);
    QVERIFY(answers.allAnswered());
    QCOMPARE(shownDescriptions(form.get()).size(), 4);
    QCOMPARE(form->itemIndex(), 1);
    QCOMPARE(readAll(LinkFileName), ThreeLinks);
}

// The URL is typed as Unicode but matched against the Latin-1 bytes in the file. The question
// quotes the description decoded, and Return selects the match at row 1.
void TestLinkEditing::duplicateFoundInTheFilesEncoding()
{
    // The typed URL is compared as the file would hold it: Windows-1252 here.
    const QByteArray latin1 = anchor() + "\r\nCaf\xe9|http://caf\xe9.example/\r\nOne|http://one.example/\r\n";
    QVERIFY(writeAll(LinkFileName, latin1));
    auto form = DialogFixture::shownForm();
    QVERIFY(form);
    clickRow(form.get(), 2);
    ModalAnswers answers;
    answers.then(ModalAnswers::type(QStringLiteral("http://caf\u00e9.example/")))
        .then([](QWidget *box) { QTest::keyClick(box, Qt::Key_Return); });
    key(form.get(), Qt::Key_Insert);
    QVERIFY(answers.allAnswered());
    QCOMPARE(answers.unexpected, 0);
    QCOMPARE(answers.seen[1].kind, QStringLiteral("message"));
    QVERIFY2(answers.seen[1].label.contains(QStringLiteral("\"Caf\u00e9\"")), qPrintable(answers.seen[1].label));
    QCOMPARE(form->itemIndex(), 1);
    QCOMPARE(readAll(LinkFileName), latin1);
}

// The list has 30000 links. Each change also checks its own dialogs, and linksAfter is the count
// the form must report afterwards.
void TestLinkEditing::changeFarDownKeepsTheViewInPlace_data()
{
    QTest::addColumn<ListChange>("change");
    QTest::addColumn<int>("linksAfter");
    const int links = 30000;
    QTest::newRow("Delete") << ListChange([](TLinkForm *form, int) {
        ModalAnswers answers;
        answers.then(ModalAnswers::press(QMessageBox::Ok));
        key(form, Qt::Key_Delete);
        QVERIFY(answers.allAnswered());
    }) << links - 1;
    QTest::newRow("Insert") << ListChange([](TLinkForm *form, int) {
        ModalAnswers answers;
        answers.then(ModalAnswers::type(QStringLiteral("http://new.example/")))
            .then(ModalAnswers::type(QStringLiteral("New")));
        key(form, Qt::Key_Insert);
        QVERIFY(answers.allAnswered());
    }) << links + 1;
    // Undo must restore the deleted entry and select it again at the same row.
    QTest::newRow("Delete taken back") << ListChange([](TLinkForm *form, int row) {
        ModalAnswers answers;
        answers.then(ModalAnswers::press(QMessageBox::Ok));
        key(form, Qt::Key_Delete);
        QVERIFY(answers.allAnswered());
        key(form, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(form->itemIndex(), row);
    }) << links;
    QTest::newRow("another writer adds a link at the end") << ListChange([](TLinkForm *form, int) {
        // QSaveFile replaces the whole file when commit() succeeds. QTRY_COMPARE then waits until
        // the form has picked up the added line.
        QSaveFile file(LinkFileName);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(manyLinks(links) + "Added|http://added.example/\r\n");
        QVERIFY(file.commit());
        QTRY_COMPARE(form->linkCount(), links + 1);
    }) << links + 1;
}

// The view is scrolled so that row 20000 is at the top, with row 20003 current just below. After
// the change, the same row must head the view and the current row must still be on screen.
void TestLinkEditing::changeFarDownKeepsTheViewInPlace()
{
    // Each change lays the whole list out anew; the rows the user looked at
    // stay where they were, not where the first rows laid out end.
    QFETCH(ListChange, change);
    QFETCH(int, linksAfter);
    const int links = 30000, top = 20000, row = 20003;
    QVERIFY(writeAll(LinkFileName, manyLinks(links)));
    auto form = DialogFixture::shownForm();
    QVERIFY(form);
    QListView *list = listOf(form.get());
    list->scrollTo(list->model()->index(top, 0), QAbstractItemView::PositionAtTop);
    list->setCurrentIndex(list->model()->index(row, 0));
    // Lets the view finish the scroll and layout before indexAt is read.
    QCoreApplication::processEvents();
    QCOMPARE(topDescription(form.get()), QStringLiteral("Link %1").arg(top));

    change(form.get(), row);
    // A QVERIFY failing inside the change lambda only returns from the lambda, so the test stops
    // here.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(form->linkCount(), linksAfter);
    QCoreApplication::processEvents();
    QCOMPARE(topDescription(form.get()), QStringLiteral("Link %1").arg(top));
    // The current row's rectangle must still overlap the visible viewport.
    QVERIFY(list->visualRect(list->model()->index(row, 0)).intersects(list->viewport()->rect()));
}

QTEST_MAIN(TestLinkEditing)
#include "tst_linkediting.moc"
