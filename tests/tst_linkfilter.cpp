// Filtering the links list by typing, through the real dialog and file.
#include "dialogfixture.h"
#include "formgestures.h"
#include "modalanswers.h"

#include <QClipboard>
#include <QLabel>
#include <QMimeData>
#include <QScrollBar>

namespace {

// Mixed case, a Latin-1 entry as a hand-edited file may hold, and a URL
// that alone carries a word.
const QByteArray MixedLinks = anchor() + "\r\n"
                                         "One|http://one.example/\r\n"
                                         "Two|http://two.example/\r\n"
                                         "Three|http://three.example/\r\n"
                                         "Caf\xe9 Cr\xe8me|http://cafe.example/\r\n"
                                         "Search|http://search.example/?q=ONE\r\n";

// Found by object name among the form's descendants. Every caller dereferences the result, so each
// test that uses it expects the form to hold a label with that name.
QLabel *filterBar(QWidget *form)
{
    return form->findChild<QLabel *>(QStringLiteral("filterBar"));
}

// Two indexes meet here. itemIndex() counts in the full list, while the view's current row counts
// only the shown rows. For example, with filter "one" showing One and Search, pressing Down gives
// itemIndex 5 and view row 1, and this returns shownDescriptions[1] = "Search". A negative
// itemIndex means nothing is selected and gives an empty string.
QString selectedDescription(TLinkForm *form)
{
    const int row = form->itemIndex();
    return row < 0 ? QString() : shownDescriptions(form).value(listOf(form)->currentIndex().row());
}

// The URL put on the clipboard, then pasted into the list.
FormGesture pasteGesture(const QString &url)
{
    // The clipboard is application-wide, so this replaces whatever it held. Ctrl+V goes to the
    // list, so the list's own key handling must turn the clipboard text into the new link's URL.
    return [url](QWidget *form) {
        QGuiApplication::clipboard()->setText(url);
        QTest::keyClick(listOf(form), Qt::Key_V, Qt::ControlModifier);
    };
}

// The URL dragged as plain text and dropped onto the selected entry.
FormGesture dropTextOnSelectedGesture(const QString &url)
{
    return [url](QWidget *form) {
        QListView *view = listOf(form);
        // The mime data lives on the stack, which is enough: sendEvent delivers both events
        // synchronously before the lambda returns.
        QMimeData mime;
        mime.setText(url);
        // The centre of the current row's rectangle, so the drop lands on the selected entry. The
        // enter event goes first, as in a real drag, before the drop itself.
        const QPoint at = view->visualRect(view->currentIndex()).center();
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &enter);
        QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &drop);
    };
}

} // namespace

class TestLinkFilter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { m_fixture.initTestCase(); }
    void cleanupTestCase() { m_fixture.cleanupTestCase(); }
    void init() { QVERIFY(m_fixture.init()); }

    void typingShowsMatchesFirstSelected_data();
    void typingShowsMatchesFirstSelected();
    void backspaceWidensFilter();
    void keysActOnShownEntries_data();
    void keysActOnShownEntries();
    void filterThenDeleteRemovesThatEntry();
    void filterThenInsertGoesBelowShownEntry();
    void editedEntryIsFilteredByItsNewText_data();
    void editedEntryIsFilteredByItsNewText();
    void escapeClearsFilterThenCloses();
    void ctrlFShowsEmptyFilter();
    void narrowingAgreesWithFullSearch();
    void everyRowScrollsClearOfTheBar();
    void enterWithNothingShownDoesNothing();
    void addedLinkIsShownDespiteFilter_data();
    void addedLinkIsShownDespiteFilter();

private:
    // Shared by every test function. Its opener records the URLs that Jump hands out, read back
    // after a dialog closes.
    DialogFixture m_fixture;
};

// Each row types `typed` one character at a time and expects `shown` in list order. It also
// expects `status` to be the URL of the first match, which is the one selected; with no match,
// status is empty.
void TestLinkFilter::typingShowsMatchesFirstSelected_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QString>("status");
    QTest::newRow("description, other case") << QStringLiteral("tWO") << QStringList{QStringLiteral("Two")}
                                             << QStringLiteral("http://two.example/");
    // "one" matches One by its description and Search only through "?q=ONE" in its URL, with case
    // ignored in both.
    QTest::newRow("in description or URL") << QStringLiteral("one")
                                           << QStringList{QStringLiteral("One"), QStringLiteral("Search")}
                                           << QStringLiteral("http://one.example/");
    QTest::newRow("part of a word") << QStringLiteral("hre") << QStringList{QStringLiteral("Three")}
                                    << QStringLiteral("http://three.example/");
    // The blank is part of the filter: "s D" appears in "Vandrell's Delphi". The status is the
    // anchor line's text after its first '|'.
    QTest::newRow("blank counts") << QStringLiteral("S DELPHI")
                                  << QStringList{QStringLiteral("Vandrell's Delphi Resources")}
                                  << QString::fromLatin1(anchor().mid(anchor().indexOf('|') + 1));
    // The file stores this entry as Latin-1 bytes. An upper-case È must still match the decoded è,
    // so matching runs on the shown text, case-insensitively.
    QTest::newRow("letter outside ASCII, as shown") << QStringLiteral("\u00c8me")
                                                    << QStringList{QStringLiteral("Caf\u00e9 Cr\u00e8me")}
                                                    << QStringLiteral("http://cafe.example/");
    QTest::newRow("the first entry too") << QStringLiteral("vandrell")
                                         << QStringList{QStringLiteral("Vandrell's Delphi Resources")}
                                         << QString::fromLatin1(anchor().mid(anchor().indexOf('|') + 1));
    QTest::newRow("nothing") << QStringLiteral("zz") << QStringList() << QString();
}

void TestLinkFilter::typingShowsMatchesFirstSelected()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, shown);
    QFETCH(QString, status);
    QVERIFY(writeAll(LinkFileName, MixedLinks));
    auto form = DialogFixture::shownForm();
    QVERIFY(form);
    QVERIFY(!filterBar(form.get())->isVisible());

    // Each key is sent by its text alone with Key_unknown, so the list must filter on the typed
    // text rather than on key codes.
    for (const QChar c : typed)
        QTest::sendKeyEvent(QTest::Click, listOf(form.get()), Qt::Key_unknown, QString(c), Qt::NoModifier);

    QCOMPARE(shownDescriptions(form.get()), shown);
    // The bar is a QLabel, not an editor, so focus has to stay on the list for later keys to keep
    // reaching it.
    QVERIFY(listOf(form.get())->hasFocus());
    QVERIFY(filterBar(form.get())->isVisible());
    QVERIFY2(filterBar(form.get())->text().contains(typed), qPrintable(filterBar(form.get())->text()));
    QCOMPARE(statusText(form.get()), status);
    // No match leaves nothing selected, and the bar says so. Otherwise the first shown entry is
    // the one selected.
    if (shown.isEmpty()) {
        QCOMPARE(form->itemIndex(), -1);
        QVERIFY2(filterBar(form.get())->text().contains(QLatin1String("no link")),
                 qPrintable(filterBar(form.get())->text()));
    } else {
        QCOMPARE(selectedDescription(form.get()), shown.first());
    }
    // Filtering only hides rows: the file's bytes stay exactly as written.
    QCOMPARE(readAll(LinkFileName), MixedLinks);
}

// "thx" matches nothing. One Backspace leaves "th", which only Three holds: "http" contains "ht"
// and "tt", never "th".
void TestLinkFilter::backspaceWidensFilter()
{
    QVERIFY(writeAll(LinkFileName, MixedLinks));
    auto form = DialogFixture::shownForm();
    QVERIFY(form);
    QTest::keyClicks(listOf(form.get()), QStringLiteral("thx"));
    QCOMPARE(shownDescriptions(form.get()), QStringList());
    QTest::keyClick(listOf(form.get()), Qt::Key_Backspace);
    QCOMPARE(shownDescriptions(form.get()), QStringList{QStringLiteral("Three")});
    QCOMPARE(filterBar(form.get())->text(), QStringLiteral("Filter: th"));
    QCOMPARE(selectedDescription(form.get()), QStringLiteral("Three"));
    // With only Three shown, Down stays on it. Widening to "t" then reselects the first row,
    // whereas emptying the filter (below) keeps the selection.
    QTest::keyClick(listOf(form.get()), Qt::Key_Down);
    QTest::keyClick(listOf(form.get()), Qt::Key_Backspace);
    // "t" is in every URL: everything again, the first one selected.
    QCOMPARE(shownDescriptions(form.get()).size(), 6);
    QCOMPARE(form->itemIndex(), 0);
    // Empty: the bar stays up and the entry the user is on stays selected.
    QTest::keyClick(listOf(form.get()), Qt::Key_Down);
    QTest::keyClick(listOf(form.get()), Qt::Key_Backspace);
    QCOMPARE(shownDescriptions(form.get()).size(), 6);
    QVERIFY(filterBar(form.get())->isVisible());
    QCOMPARE(filterBar(form.get())->text(), QStringLiteral("Filter: type to show only the links that contain it"));
    QCOMPARE(form->itemIndex(), 1);
}

void TestLinkFilter::keysActOnShownEntries_data()
{
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QString>("selected");
    // "r" leaves: Vandrell's..., Three, Café Crème, Search.
    QTest::newRow("none") << QList<int>{} << QStringLiteral("Vandrell's Delphi Resources");
    QTest::newRow("Down") << QList<int>{Qt::Key_Down} << QStringLiteral("Three");
    QTest::newRow("Down Down") << QList<int>{Qt::Key_Down, Qt::Key_Down} << QStringLiteral("Caf\u00e9 Cr\u00e8me");
    QTest::newRow("End") << QList<int>{Qt::Key_End} << QStringLiteral("Search");
    QTest::newRow("End Up") << QList<int>{Qt::Key_End, Qt::Key_Up} << QStringLiteral("Caf\u00e9 Cr\u00e8me");
    QTest::newRow("PageDown Home") << QList<int>{Qt::Key_PageDown, Qt::Key_Home}
                                   << QStringLiteral("Vandrell's Delphi Resources");
}

// Runs in the modal dialog: the answer types "r", records how many rows show, presses the row's
// keys, then Return for Jump. The captures are by reference because DisplayLinkDialog blocks until
// the dialog closes.
void TestLinkFilter::keysActOnShownEntries()
{
    QFETCH(QList<int>, keys);
    QFETCH(QString, selected);
    QVERIFY(writeAll(LinkFileName, MixedLinks));
    qsizetype shown = 0;
    ModalAnswers answers;
    answers.then([&keys, &shown](QWidget *form) {
        QTest::keyClick(listOf(form), Qt::Key_R);
        shown = shownDescriptions(form).size();
        for (const int key : keys)
            QTest::keyClick(listOf(form), Qt::Key(key));
        QTest::keyClick(listOf(form), Qt::Key_Return);
    });
    DisplayLinkDialog(LinkFileName, nullptr);
    // The single answer must have run, and no other modal window may have appeared.
    QVERIFY(answers.allAnswered());
    QCOMPARE(answers.unexpected, 0);
    QCOMPARE(shown, 4);

    // Jump opened the entry shown selected.
    const QStringList all = QStringList{QStringLiteral("Vandrell's Delphi Resources"), QStringLiteral("One"),
                                        QStringLiteral("Two"), QStringLiteral("Three"),
                                        QStringLiteral("Caf\u00e9 Cr\u00e8me"), QStringLiteral("Search")};
    const QStringList urls{QString::fromLatin1(anchor().mid(anchor().indexOf('|') + 1)),
                           QStringLiteral("http://one.example/"), QStringLiteral("http://two.example/"),
                           QStringLiteral("http://three.example/"), QStringLiteral("http://cafe.example/"),
                           QStringLiteral("http://search.example/?q=ONE")};
    // Exactly one URL was opened, so Return acted on the shown selection only once.
    QCOMPARE(m_fixture.opener.urls(), QStringList{urls.at(all.indexOf(selected))});
}

// Deleting under a filter must remove the entry the user sees selected, found by its full-list
// index 5, not by its shown row 1.
void TestLinkFilter::filterThenDeleteRemovesThatEntry()
{
    QVERIFY(writeAll(LinkFileName, MixedLinks));
    auto form = DialogFixture::shownForm();
    QVERIFY(form);
    QTest::keyClicks(listOf(form.get()), QStringLiteral("one"));
    QTest::keyClick(listOf(form.get()), Qt::Key_Down); // Search, the second match
    QCOMPARE(form->itemIndex(), 5);

    ModalAnswers answers;
    answers.then(ModalAnswers::press(QMessageBox::Ok));
    QTest::keyClick(listOf(form.get()), Qt::Key_Delete);
    QVERIFY(answers.allAnswered());
    // The confirmation names the entry by description, which shows which entry Delete targeted.
    QCOMPARE(answers.seen.value(0).label, QStringLiteral("Delete \"Search\"?"));

    QByteArray expected = MixedLinks;
    expected.replace("Search|http://search.example/?q=ONE\r\n", "");
    QCOMPARE(readAll(LinkFileName), expected);
    QCOMPARE(shownDescriptions(form.get()), QStringList{QStringLiteral("One")});
    // After the delete the test expects no selection and an empty status, while One stays shown.
    QCOMPARE(form->itemIndex(), -1);
    QCOMPARE(statusText(form.get()), QString());
}

// "two" shows only Two. Insert prompts for the URL first, then the description. The new line must
// land right after Two in the file, that is, in full-list order below the shown entry.
void TestLinkFilter::filterThenInsertGoesBelowShownEntry()
{
    QVERIFY(writeAll(LinkFileName, MixedLinks));
    auto form = DialogFixture::shownForm();
    QVERIFY(form);
    QTest::keyClicks(listOf(form.get()), QStringLiteral("two"));
    ModalAnswers answers;
    answers.then(ModalAnswers::type(QStringLiteral("http://new.example/")))
        .then(ModalAnswers::type(QStringLiteral("New")));
    QTest::keyClick(listOf(form.get()), Qt::Key_Insert);
    QVERIFY(answers.allAnswered());
    QByteArray expected = MixedLinks;
    expected.replace("Two|http://two.example/\r\n", "Two|http://two.example/\r\nNew|http://new.example/\r\n");
    QCOMPARE(readAll(LinkFileName), expected);
}

// F2 edits a description and F3 a URL, as the typed values show. "cr" matches only Café Crème's
// description, so renaming it "Cafe" hides it. "thr" matches Three in both its description and its
// URL, so as "Drei" it stays shown through its URL. "?q=" lives only in Search's URL, so dropping
// the query hides it.
void TestLinkFilter::editedEntryIsFilteredByItsNewText_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("shownAfter");
    QTest::newRow("description no longer matches")
        << QStringLiteral("cr") << int(Qt::Key_F2) << QStringLiteral("Cafe") << QStringList{};
    QTest::newRow("URL still matches") << QStringLiteral("thr") << int(Qt::Key_F2) << QStringLiteral("Drei")
                                       << QStringList{QStringLiteral("Drei")};
    QTest::newRow("URL no longer matches") << QStringLiteral("?q=") << int(Qt::Key_F3)
                                           << QStringLiteral("http://search.example/") << QStringList{};
}

void TestLinkFilter::editedEntryIsFilteredByItsNewText()
{
    QFETCH(QString, filter);
    QFETCH(int, key);
    QFETCH(QString, typed);
    QFETCH(QStringList, shownAfter);
    QVERIFY(writeAll(LinkFileName, MixedLinks));
    auto form = DialogFixture::shownForm();
    QVERIFY(form);
    QTest::keyClicks(listOf(form.get()), filter);
    QVERIFY(!shownDescriptions(form.get()).isEmpty());

    ModalAnswers answers;
    answers.then(ModalAnswers::type(typed));
    QTest::keyClick(listOf(form.get()), Qt::Key(key));
    QVERIFY(answers.allAnswered());
    QCOMPARE(shownDescriptions(form.get()), shownAfter);
    // The next keystroke narrows from what the rows hold now.
    QTest::keyClick(listOf(form.get()), Qt::Key_Backspace);
    QTest::keyClicks(listOf(form.get()), filter.right(1));
    QCOMPARE(shownDescriptions(form.get()), shownAfter);
}

// The first Escape only clears the filter: the dialog stays up, all six rows return, Three (index
// 3) stays selected and is scrolled into view. The second Escape closes the dialog, and finished()
// records its result.
void TestLinkFilter::escapeClearsFilterThenCloses()
{
    QVERIFY(writeAll(LinkFileName, MixedLinks));
    int result = -1;
    int linksAfterFirstEscape = 0;
    int selectedAfterFirstEscape = -1;
    ModalAnswers answers;
    answers.then([&](QWidget *dialog) {
        auto *form = static_cast<TLinkForm *>(dialog);
        connect(form, &QDialog::finished, form, [&result](int r) { result = r; });
        QTest::keyClicks(listOf(form), QStringLiteral("thr"));
        QTest::keyClick(listOf(form), Qt::Key_Escape);
        QVERIFY(form->isVisible());
        QVERIFY(!filterBar(form)->isVisible());
        linksAfterFirstEscape = int(shownDescriptions(form).size());
        selectedAfterFirstEscape = form->itemIndex();
        QVERIFY(listOf(form)->visualRect(listOf(form)->currentIndex()).intersects(listOf(form)->viewport()->rect()));
        QTest::keyClick(listOf(form), Qt::Key_Escape);
    });
    DisplayLinkDialog(LinkFileName, nullptr);
    QVERIFY(answers.allAnswered());
    QCOMPARE(linksAfterFirstEscape, 6);
    QCOMPARE(selectedAfterFirstEscape, 3);
    QCOMPARE(result, int(QDialog::Rejected));
    QVERIFY(m_fixture.opener.urls().isEmpty());
}

// Ctrl+F raises the bar with an empty filter and selects the first row, keeping focus on the list.
// After "caf" and Escape, Café Crème stays selected at full index 4.
void TestLinkFilter::ctrlFShowsEmptyFilter()
{
    QVERIFY(writeAll(LinkFileName, MixedLinks));
    auto form = DialogFixture::shownForm();
    QVERIFY(form);
    QTest::keyClick(listOf(form.get()), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(filterBar(form.get())->isVisible());
    QVERIFY(filterBar(form.get())->text().startsWith(QLatin1String("Filter:")));
    QCOMPARE(shownDescriptions(form.get()).size(), 6);
    QCOMPARE(form->itemIndex(), 0);
    QVERIFY(listOf(form.get())->hasFocus());
    QTest::keyClicks(listOf(form.get()), QStringLiteral("caf"));
    QCOMPARE(shownDescriptions(form.get()), QStringList{QStringLiteral("Caf\u00e9 Cr\u00e8me")});
    QTest::keyClick(listOf(form.get()), Qt::Key_Escape);
    QVERIFY(form->isVisible());
    QCOMPARE(form->itemIndex(), 4);
}

// The file has 2999 numbered links, each with URL number i*7, so matches come from both
// descriptions and URLs.
void TestLinkFilter::narrowingAgreesWithFullSearch()
{
    // Each longer filter searches only the last matches; an edit in between
    // must not leave it searching rows that have moved.
    QByteArray file = anchor() + "\r\n";
    for (int i = 1; i < 3000; ++i)
        file += "Link " + QByteArray::number(i) + "|http://example.com/" + QByteArray::number(i * 7) + "\r\n";
    QVERIFY(writeAll(LinkFileName, file));
    auto form = DialogFixture::shownForm();
    QVERIFY(form);

    // The descriptions a plain search of the file's lines finds.
    const auto expected = [](const QString &text) {
        // Each line is split at its first '|'. trimmed() drops the '\r' left by splitting on '\n'.
        // The empty piece after the final newline matches nothing.
        QStringList found;
        const QList<QByteArray> lines = readAll(LinkFileName).split('\n');
        for (const QByteArray &line : lines) {
            const QString description = QString::fromLatin1(line.left(line.indexOf('|')));
            const QString url = QString::fromLatin1(line.mid(line.indexOf('|') + 1)).trimmed();
            if (description.contains(text, Qt::CaseInsensitive) || url.contains(text, Qt::CaseInsensitive))
                found.append(description);
        }
        return found;
    };

    QTest::keyClicks(listOf(form.get()), QStringLiteral("12"));
    QCOMPARE(shownDescriptions(form.get()), expected(QStringLiteral("12")));
    // No description or URL among Link 1 to Link 11 contains "12" (their URL numbers are 7 to 77),
    // so Link 12, at full index 12, is the first match and is selected.
    QCOMPARE(form->itemIndex(), 12);

    ModalAnswers answers;
    answers.then(ModalAnswers::press(QMessageBox::Ok));
    // Every row after Link 12 shifts up by one. Any match list kept as row numbers would now point
    // one row too far.
    QTest::keyClick(listOf(form.get()), Qt::Key_Delete); // Link 12 goes; the rows below move up
    QVERIFY(answers.allAnswered());
    QTest::keyClicks(listOf(form.get()), QStringLiteral("3"));
    // Narrowing to "123" after the delete must equal a fresh search of the saved file, and Link
    // 123 must still be found despite having moved.
    QCOMPARE(shownDescriptions(form.get()), expected(QStringLiteral("123")));
    QVERIFY(shownDescriptions(form.get()).contains(QStringLiteral("Link 123")));
    QTest::keyClicks(listOf(form.get()), QStringLiteral("4"));
    QCOMPARE(shownDescriptions(form.get()), expected(QStringLiteral("1234")));
    QTest::keyClick(listOf(form.get()), Qt::Key_Backspace);
    QTest::keyClick(listOf(form.get()), Qt::Key_Backspace);
    QCOMPARE(shownDescriptions(form.get()), expected(QStringLiteral("12")));
    // Widening back to "12" must not bring back the deleted entry.
    QVERIFY(!shownDescriptions(form.get()).contains(QStringLiteral("Link 12")));
}

// The anchor plus 14 links makes 15 rows, all containing "http", enough to need scrolling with the
// bar up.
void TestLinkFilter::everyRowScrollsClearOfTheBar()
{
    // Enough links to scroll, every one matching "http".
    QByteArray file = anchor() + "\r\n";
    for (int i = 1; i <= 14; ++i)
        file += "Link " + QByteArray::number(i) + "|http://" + QByteArray::number(i) + ".example/\r\n";
    QVERIFY(writeAll(LinkFileName, file));
    auto form = DialogFixture::shownForm();
    QVERIFY(form);
    QListView *view = listOf(form.get());
    QTest::keyClicks(view, QStringLiteral("http"));
    QLabel *bar = filterBar(form.get());
    QVERIFY(bar->isVisible());
    const int barTop = bar->mapTo(form.get(), QPoint(0, 0)).y();

    // The bar covers neither the rows nor the scroll bar.
    QScrollBar *scrollBar = view->verticalScrollBar();
    QVERIFY(scrollBar->isVisible());
    // Both the scroll bar's bottom and the viewport's bottom must sit at or above the bar's top
    // edge in form coordinates.
    QVERIFY(scrollBar->mapTo(form.get(), QPoint(0, scrollBar->height())).y() <= barTop);
    QVERIFY(view->viewport()->mapTo(form.get(), QPoint(0, view->viewport()->height())).y() <= barTop);

    // A row counts as clear when it lies wholly inside the viewport and its bottom, mapped into
    // the form, is above the bar.
    const auto selectedRowIsClear = [&] {
        const QRect row = view->visualRect(view->currentIndex());
        const QRect inForm(view->viewport()->mapTo(form.get(), row.topLeft()), row.size());
        return view->viewport()->rect().contains(row) && inForm.bottom() < barTop;
    };
    QTest::keyClick(view, Qt::Key_End);
    QCOMPARE(form->itemIndex(), 14);
    QVERIFY(selectedRowIsClear());
    // And back up, row by row: each fully in view when selected.
    for (int row = 13; row >= 0; --row) {
        QTest::keyClick(view, Qt::Key_Up);
        QCOMPARE(form->itemIndex(), row);
        QVERIFY2(selectedRowIsClear(), qPrintable(QString::number(row)));
    }

    // Without the bar the list has its whole height again.
    QTest::keyClick(view, Qt::Key_Escape);
    QVERIFY(!bar->isVisible());
    // With the bar hidden, the list goes back to this exact rectangle, so the space the bar took
    // is returned.
    QCOMPARE(view->geometry(), QRect(0, 0, 292, 161));
}

// With "zz" nothing is shown. Both Return and the Jump button must then do nothing: the dialog
// stays open with result 0, and no URL is opened.
void TestLinkFilter::enterWithNothingShownDoesNothing()
{
    QVERIFY(writeAll(LinkFileName, MixedLinks));
    auto form = DialogFixture::shownForm();
    QVERIFY(form);
    QTest::keyClicks(listOf(form.get()), QStringLiteral("zz"));
    QCOMPARE(shownDescriptions(form.get()), QStringList());
    QTest::keyClick(listOf(form.get()), Qt::Key_Return);
    QTest::mouseClick(button(form.get(), "btnJump"), Qt::LeftButton);
    QVERIFY(form->isVisible());
    QCOMPARE(form->result(), 0);
    QVERIFY(filterBar(form.get())->text().contains(QLatin1String("no link contains it")));
    QVERIFY(m_fixture.opener.urls().isEmpty());
}

// Insert prompts for both the URL and the description. Paste and drop take the URL from the
// clipboard or mime data, so they prompt only for the description.
void TestLinkFilter::addedLinkIsShownDespiteFilter_data()
{
    const QString url = QStringLiteral("http://new.example/");
    const QString description = QStringLiteral("Fresh");
    QTest::addColumn<FormGesture>("gesture");
    QTest::addColumn<QStringList>("typed"); // into the prompts, in turn
    QTest::newRow("Insert") << keyGesture(Qt::Key_Insert) << QStringList{url, description};
    QTest::newRow("Ctrl+V") << pasteGesture(url) << QStringList{description};
    QTest::newRow("drop") << dropTextOnSelectedGesture(url) << QStringList{description};
}

// "link 3" shows Link 3 and Link 30 to Link 39, not Link 13. End selects Link 39, and the new link
// goes after it in the file.
void TestLinkFilter::addedLinkIsShownDespiteFilter()
{
    // Many links, so the new one lands out of view unless the list follows.
    QFETCH(FormGesture, gesture);
    QFETCH(QStringList, typed);
    QByteArray file = anchor() + "\r\n";
    for (int i = 1; i <= 40; ++i)
        file += "Link " + QByteArray::number(i) + "|http://" + QByteArray::number(i) + ".example/\r\n";
    QVERIFY(writeAll(LinkFileName, file));
    auto form = DialogFixture::shownForm();
    QVERIFY(form);
    QListView *view = listOf(form.get());
    QTest::keyClicks(view, QStringLiteral("link 3"));
    QTest::keyClick(view, Qt::Key_End); // Link 39
    QCOMPARE(form->itemIndex(), 39);

    ModalAnswers answers;
    for (const QString &text : std::as_const(typed))
        answers.then(ModalAnswers::type(text));
    gesture(form.get());
    QVERIFY(answers.allAnswered());
    QCOMPARE(answers.unexpected, 0);
    QVERIFY(readAll(LinkFileName).contains("Link 39|http://39.example/\r\nFresh|http://new.example/\r\n"));

    // Saved and seen: in the list shown, within the viewport.
    const int shownRow = int(shownDescriptions(form.get()).indexOf(QStringLiteral("Fresh")));
    QVERIFY(shownRow >= 0);
    const QRect row = view->visualRect(view->model()->index(shownRow, 0));
    // Its row must lie entirely inside the viewport. Near the bottom of 40 links, that holds only
    // if the view scrolls to it.
    QVERIFY(view->viewport()->rect().contains(row));
    // The selection stays where it was, as after any Insert.
    QCOMPARE(form->itemIndex(), 39);
}

QTEST_MAIN(TestLinkFilter)
#include "tst_linkfilter.moc"
