// The links "tolvane check" found dead or moved, as the dialog shows them:
// marked on their rows, the reason and the time in their tooltips, listed
// alone on a key or from the context menu, with or without typed text; a
// link edited since its check, in the dialog or by hand, unmarked, found by
// its line wherever it moved; and a state file of any kind never keeping
// the dialog from opening.
#include "contextmenu.h"
#include "dialogfixture.h"
#include "findingsfiles.h"
#include "linklistmodel.h"
#include "modalanswers.h"

#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QTextDocument>
#include <QToolTip>

#include <ctime>
#include <memory>

namespace {

// ThreeLinks: One dead, Three moved.
std::vector<LinkFinding> threeLinksFindings()
{
    // Rows of ThreeLinks are the first entry, One, Two and Three, so the findings fall on rows 1
    // and 3. Each finding carries the exact description and URL of its line.
    return {dead("One", "http://one.example/"), moved("Three", "http://three.example/", "https://three.example/")};
}

// The colours the marks are expected in. A pixel counts as one of them when near() accepts it,
// which allows for antialiasing.
const QColor DeadColour(0xC6, 0x28, 0x28);
const QColor MovedColour(0x15, 0x65, 0xC0);

// Reads from whatever model the list view shows. Row numbers are therefore shown rows, and an
// invalid variant means the row has no finding.
QVariant findingOf(QWidget *form, int row)
{
    return listOf(form)->model()->index(row, 0).data(LinkListModel::FindingRole);
}

// Every shown row whose finding is valid, in view order. Used to compare the marks against what
// each test expects.
QList<int> markedRows(QWidget *form)
{
    QList<int> rows;
    const QAbstractItemModel *model = listOf(form)->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (findingOf(form, row).isValid())
            rows.append(row);
    }
    return rows;
}

// The option a view would pass when drawing the row: enabled, active and optionally selected. The
// height comes from the delegate's own sizeHint for that row, and the width is chosen by the
// caller, so two forms can be drawn at the same size.
QStyleOptionViewItem rowOption(QListView *view, int row, bool selected, int width)
{
    QStyleOptionViewItem option;
    option.font = view->font();
    option.palette = view->palette();
    option.state = QStyle::State_Enabled | QStyle::State_Active;
    if (selected)
        option.state |= QStyle::State_Selected;
    const QSize size = view->itemDelegate()->sizeHint(option, view->model()->index(row, 0));
    option.rect = QRect(QPoint(0, 0), QSize(width, size.height()));
    return option;
}

// The image is filled with black first. Anything the delegate leaves unpainted stays the same in
// both drawings, so two rows can be compared pixel for pixel.
QImage drawnRow(QListView *view, int row, bool selected, int width = 300)
{
    const QStyleOptionViewItem option = rowOption(view, row, selected, width);
    QImage drawn(option.rect.size(), QImage::Format_ARGB32);
    drawn.fill(Qt::black);
    QPainter painter(&drawn);
    view->itemDelegate()->paint(&painter, option, view->model()->index(row, 0));
    return drawn;
}

// Each channel may differ by up to 24; alpha is not compared. For example, a red channel of 200 is
// near one of 180 but not one of 170.
bool near(QColor a, QColor b)
{
    return qAbs(a.red() - b.red()) <= 24 && qAbs(a.green() - b.green()) <= 24 && qAbs(a.blue() - b.blue()) <= 24;
}

// How many pixels of `area` are about `colour`.
int pixelsOf(const QImage &image, const QRect &area, const QColor &colour)
{
    // QRect's bottom() and right() are its last row and column, so the inclusive loops cover
    // exactly the area.
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            count += near(image.pixelColor(x, y), colour) ? 1 : 0;
    }
    return count;
}

// The rightmost column of `area` with a pixel other than `background`, or -1.
int inkRight(const QImage &image, const QRect &area, const QColor &background)
{
    // Columns are scanned from the right, and the first one with any pixel that differs exactly
    // from the background is returned. This gives the right edge of the drawn text.
    for (int x = area.right(); x >= area.left(); --x) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            if (image.pixelColor(x, y) != background)
                return x;
        }
    }
    return -1;
}

// Sends the same help event that hovering over the row's centre would. The HTML tooltip is turned
// into plain text, with lines separated by newlines, and then hidden so that the next call starts
// fresh. A missing tooltip gives a marker string, so a failed comparison says so.
QString shownToolTip(QWidget *form, int row)
{
    QWidget *viewport = listOf(form)->viewport();
    const QPoint at = rowCenter(form, row);
    QHelpEvent help(QEvent::ToolTip, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &help);
    if (!QToolTip::isVisible())
        return QStringLiteral("<no tooltip>");
    QTextDocument shown;
    shown.setHtml(QToolTip::text());
    QToolTip::hideText();
    return shown.toPlainText();
}

QLabel *filterBarOf(QWidget *form)
{
    return form->findChild<QLabel *>(QStringLiteral("filterBar"));
}

// The dialog takes filter text, Ctrl+D, F2, F3, Escape and Return on the list view itself.
void pressOnList(QWidget *form, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(listOf(form), key, modifiers);
}

// The context menu's "Only dead or moved links": whether it is checked, and
// picked when `pick`.
bool onlyFindingsEntry(QWidget *form, bool pick)
{
    // The state is read before the entry is picked, so the returned value is the one from before
    // the pick. If the menu lacks the entry, the result is false and the menu is closed unchanged.
    bool checked = false;
    withContextMenu([&] { QTest::keyClick(listOf(form), Qt::Key_Menu); },
                    [&](QMenu *menu) {
                        QAction *action = actionNamed(menu, QStringLiteral("Only dead or moved links"));
                        if (!action) {
                            menu->close();
                            return;
                        }
                        checked = action->isChecked();
                        if (pick)
                            choose(menu, action->text());
                        else
                            menu->close();
                    });
    return checked;
}

// A user's way to show only the dead or moved links, or all again.
using Toggle = WidgetStep;

// Local time for the test: three hours ahead of UTC, all year.
class LocalTimeZone
{
public:
    // Remembers both the old value and whether TZ was set at all, so that the destructor can tell
    // unset from set-but-empty. tzset() makes the C library read TZ again. POSIX TZ signs run
    // west-positive, so "XYZ-3" is three hours ahead of UTC.
    explicit LocalTimeZone(const char *zone)
        : m_saved(qgetenv("TZ"))
        , m_had(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        ::tzset();
    }
    ~LocalTimeZone()
    {
        if (m_had)
            qputenv("TZ", m_saved);
        else
            qunsetenv("TZ");
        ::tzset();
    }
    // Not copyable, so the old TZ is restored exactly once.
    LocalTimeZone(const LocalTimeZone &) = delete;
    LocalTimeZone &operator=(const LocalTimeZone &) = delete;

private:
    QByteArray m_saved;
    bool m_had;
};

} // namespace

class TestLinkFindingMarks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { m_fixture.initTestCase(); }
    void cleanupTestCase() { m_fixture.cleanupTestCase(); }
    // Rewrites the link file before every test, so an edit one test saves does not reach the next.
    void init()
    {
        QVERIFY(m_fixture.init());
        QVERIFY(writeAll(LinkFileName, ThreeLinks));
    }

    void marksDeadAndMovedRows_data();
    void marksDeadAndMovedRows();
    void theFirstEntryStaysBold();
    void tooltipSaysWhyAndWhen();
    void onlyFindingsListsJustThem_data();
    void onlyFindingsListsJustThem();
    void onlyFindingsWithNoneSaysSo();
    void editingALinkRemovesItsMark_data();
    void editingALinkRemovesItsMark();
    void aHandEditRemovesItsMarkAMoveKeepsIt();
    void anyStateFileOpensTheDialog_data();
    void anyStateFileOpensTheDialog();

private:
    DialogFixture m_fixture;
};

void TestLinkFindingMarks::marksDeadAndMovedRows_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("selected");
    // Rows 1 (One) and 3 (Three) carry a dead and a moved finding. Row 2 (Two) has none, so an
    // invalid colour means no mark is expected.
    QTest::addColumn<QColor>("mark"); // invalid: none
    QTest::newRow("dead") << 1 << false << DeadColour;
    QTest::newRow("dead, selected") << 1 << true << DeadColour;
    QTest::newRow("moved") << 3 << false << MovedColour;
    QTest::newRow("moved, selected") << 3 << true << MovedColour;
    QTest::newRow("fine") << 2 << false << QColor();
    QTest::newRow("fine, selected") << 2 << true << QColor();
}

void TestLinkFindingMarks::marksDeadAndMovedRows()
{
    QFETCH(int, row);
    QFETCH(bool, selected);
    QFETCH(QColor, mark);

    // The same rows drawn without any findings, and with them.
    TLinkForm plainForm(LinkFileName);
    QVERIFY(writeFindings(LinkFileName, threeLinksFindings()));
    TLinkForm form(LinkFileName);
    QCOMPARE(markedRows(&form), (QList<int>{1, 3}));
    QCOMPARE(findingOf(&form, 1).toInt(), int(LinkFinding::Kind::Dead));
    QCOMPARE(findingOf(&form, 3).toInt(), int(LinkFinding::Kind::Moved));

    QListView *view = listOf(&form);
    QListView *plainView = listOf(&plainForm);
    const QStyleOptionViewItem option = rowOption(view, row, selected, 300);
    // The row keeps its height.
    QCOMPARE(option.rect.height(), rowOption(plainView, row, selected, 300).rect.height());
    // The marks must not change the height: it stays at one line of the list's font plus one
    // pixel, with or without findings.
    QCOMPARE(option.rect.height(), QFontMetrics(view->font()).height() + 1);

    const QImage drawn = drawnRow(view, row, selected);
    const QImage plain = drawnRow(plainView, row, selected);
    const int height = drawn.height();
    // The mark is expected in a square at the row's right end, with sides equal to the row height.
    // The text area is the rest of the width.
    const QRect markArea(drawn.width() - height, 0, height, height);
    const QRect textArea(0, 0, drawn.width() - height, height);
    if (!mark.isValid()) {
        // A row without a finding looks as it always did.
        QVERIFY(drawn == plain);
        QCOMPARE(pixelsOf(drawn, markArea, DeadColour), 0);
        QCOMPARE(pixelsOf(drawn, markArea, MovedColour), 0);
        return;
    }
    // The mark at the row's end, in its colour, and nowhere else.
    QVERIFY2(pixelsOf(drawn, markArea, mark) >= 12, qPrintable(QString::number(pixelsOf(drawn, markArea, mark))));
    QCOMPARE(pixelsOf(drawn, textArea, mark), 0);
    // The plain drawing has no such pixels in the mark area, so the colour comes from the mark and
    // not from the row's usual look.
    QCOMPARE(pixelsOf(plain, markArea, mark), 0);
    // The description drawn otherwise: struck through when dead, drawn
    // toward the mark's colour when not selected.
    if (!selected || mark == DeadColour)
        QVERIFY(drawn.copy(textArea) != plain.copy(textArea));
    else
        QVERIFY(drawn.copy(textArea) == plain.copy(textArea));
}

// The finding is made for the first line, which is drawn bold. That row must keep the height and
// width of its bold text after being marked.
void TestLinkFindingMarks::theFirstEntryStaysBold()
{
    const QByteArray anchorLine = anchor();
    const qsizetype bar = anchorLine.indexOf('|');
    // The anchor line is split at its first '|' into description and URL, so the finding matches
    // that line exactly.
    QVERIFY(writeFindings(LinkFileName, {dead(anchorLine.left(bar), anchorLine.mid(bar + 1))}));
    TLinkForm form(LinkFileName);
    QCOMPARE(markedRows(&form), QList<int>{0});
    QListView *view = listOf(&form);

    QFont bold = view->font();
    bold.setBold(true);
    const QStyleOptionViewItem option = rowOption(view, 0, false, 400);
    QCOMPARE(option.rect.height(), QFontMetrics(bold).height() + 1);
    // As wide as the bold text, which a plain font would not make it.
    const QImage drawn = drawnRow(view, 0, false, 400);
    const QString text = QStringLiteral("Vandrell's Delphi Resources");
    // The text area stops short of the mark square on the right. Ink is any pixel that differs
    // from the palette's Base colour.
    const int right = inkRight(drawn, QRect(0, 0, 400 - drawn.height(), drawn.height()),
                               view->palette().color(QPalette::Base));
    const int boldWidth = QFontMetrics(bold).horizontalAdvance(text);
    const int plainWidth = QFontMetrics(view->font()).horizontalAdvance(text);
    // If the two fonts differ by less than 4 pixels, the width check below could not tell bold
    // from plain, so the test stops here.
    QVERIFY2(boldWidth - plainWidth >= 4, "the fonts cannot tell bold from plain");
    QVERIFY2(qAbs(right - boldWidth) <= 3, qPrintable(QStringLiteral("%1 against %2").arg(right).arg(boldWidth)));
}

void TestLinkFindingMarks::tooltipSaysWhyAndWhen()
{
    // Restored when the test ends. The time in the tooltip is shown in local time.
    const LocalTimeZone zone("XYZ-3");
    QVERIFY(writeFindings(LinkFileName, threeLinksFindings()));
    auto form = DialogFixture::shownForm();
    QVERIFY(form);
    // The check was at 16:05 UTC: 19:05 here.
    QCOMPARE(shownToolTip(form.get(), 1), QStringLiteral("One\nhttp://one.example/\nDead link: HTTP 404 Not Found\n"
                                                         "Checked 2025-01-31 19:05 by \"tolvane check\""));
    QCOMPARE(shownToolTip(form.get(), 3), QStringLiteral("Three\nhttp://three.example/\nMoved to https://three.example/\n"
                                                         "Checked 2025-01-31 19:05 by \"tolvane check\""));
    QCOMPARE(shownToolTip(form.get(), 2), QStringLiteral("Two\nhttp://two.example/"));
    // What a screen reader says of the rows.
    const QAbstractItemModel *model = listOf(form.get())->model();
    // The accessible text adds the kind of finding after the description and URL. Row 2 gets only
    // the description and URL.
    QCOMPARE(model->index(1, 0).data(Qt::AccessibleTextRole).toString(),
             QStringLiteral("One, http://one.example/, dead link"));
    QCOMPARE(model->index(3, 0).data(Qt::AccessibleTextRole).toString(),
             QStringLiteral("Three, http://three.example/, moved link"));
    QCOMPARE(model->index(2, 0).data(Qt::AccessibleTextRole).toString(), QStringLiteral("Two, http://two.example/"));
}

void TestLinkFindingMarks::onlyFindingsListsJustThem_data()
{
    QTest::addColumn<Toggle>("toggle");
    // Both ways must reach the same findings-only state, so the test below runs once per way.
    QTest::newRow("Ctrl+D") << Toggle([](QWidget *form) { pressOnList(form, Qt::Key_D, Qt::ControlModifier); });
    QTest::newRow("context menu") << Toggle([](QWidget *form) { onlyFindingsEntry(form, true); });
}

void TestLinkFindingMarks::onlyFindingsListsJustThem()
{
    QFETCH(Toggle, toggle);
    QVERIFY(writeFindings(LinkFileName, threeLinksFindings()));
    auto form = DialogFixture::shownForm();
    QVERIFY(form);
    const QStringList all{QStringLiteral("Vandrell's Delphi Resources"), QStringLiteral("One"), QStringLiteral("Two"),
                          QStringLiteral("Three")};
    QCOMPARE(shownDescriptions(form.get()), all);
    // The entry starts unchecked; once the findings filter is on, it reads checked.
    QVERIFY(!onlyFindingsEntry(form.get(), false));

    toggle(form.get());
    QCOMPARE(shownDescriptions(form.get()), (QStringList{QStringLiteral("One"), QStringLiteral("Three")}));
    QVERIFY(filterBarOf(form.get())->isVisible());
    QCOMPARE(filterBarOf(form.get())->text(), QStringLiteral("Dead or moved links only"));
    QVERIFY(onlyFindingsEntry(form.get(), false));
    QCOMPARE(form->itemIndex(), 1);

    // Typed text narrows them.
    QTest::keyClicks(listOf(form.get()), QStringLiteral("thr"));
    QCOMPARE(shownDescriptions(form.get()), QStringList{QStringLiteral("Three")});
    QCOMPARE(filterBarOf(form.get())->text(), QStringLiteral("Filter: thr, dead or moved links only"));
    pressOnList(form.get(), Qt::Key_Backspace);
    pressOnList(form.get(), Qt::Key_Backspace);
    QCOMPARE(shownDescriptions(form.get()), (QStringList{QStringLiteral("One"), QStringLiteral("Three")}));
    // "tw" matches Two, but Two has no finding, so nothing is shown and the bar says why.
    QTest::keyClicks(listOf(form.get()), QStringLiteral("w"));
    QCOMPARE(shownDescriptions(form.get()), QStringList());
    QCOMPARE(filterBarOf(form.get())->text(), QStringLiteral("Filter: tw (no dead or moved link contains it)"));

    // Off again: the typed text alone.
    toggle(form.get());
    QCOMPARE(shownDescriptions(form.get()), QStringList{QStringLiteral("Two")});
    QCOMPARE(filterBarOf(form.get())->text(), QStringLiteral("Filter: tw"));
    QVERIFY(!onlyFindingsEntry(form.get(), false));

    // On with the text, and Escape ends both.
    toggle(form.get());
    QCOMPARE(shownDescriptions(form.get()), QStringList());
    // Escape clears both the text and the findings filter, and the dialog stays open.
    pressOnList(form.get(), Qt::Key_Escape);
    QCOMPARE(shownDescriptions(form.get()), all);
    QVERIFY(!filterBarOf(form.get())->isVisible());
    QVERIFY(!onlyFindingsEntry(form.get(), false));
    QVERIFY(form->isVisible());
    // Filtering and toggling never write the link file.
    QCOMPARE(readAll(LinkFileName), ThreeLinks);
}

// No findings are written for this test, so Ctrl+D gives an empty list and the bar's message.
void TestLinkFindingMarks::onlyFindingsWithNoneSaysSo()
{
    auto form = DialogFixture::shownForm();
    QVERIFY(form);
    pressOnList(form.get(), Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(shownDescriptions(form.get()), QStringList());
    QCOMPARE(filterBarOf(form.get())->text(), QStringLiteral("No link found dead or moved by \"tolvane check\""));
    // Nothing shown, nothing to jump to: the dialog stays.
    pressOnList(form.get(), Qt::Key_Return);
    QVERIFY(form->isVisible());
    QCOMPARE(m_fixture.opener.urls(), QStringList());
    // Ctrl+D toggles the filter off again, so all 4 rows return and the bar is hidden.
    pressOnList(form.get(), Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(shownDescriptions(form.get()).size(), 4);
    QVERIFY(!filterBarOf(form.get())->isVisible());
}

void TestLinkFindingMarks::editingALinkRemovesItsMark_data()
{
    QTest::addColumn<int>("editKey");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("shown"); // the dead or moved links after the edit
    QTest::newRow("its description (F2)") << int(Qt::Key_F2) << QStringLiteral("One, renamed")
                                          << QStringList{QStringLiteral("Three")};
    QTest::newRow("its URL (F3)") << int(Qt::Key_F3) << QStringLiteral("http://uno.example/")
                                  << QStringList{QStringLiteral("Three")};
}

void TestLinkFindingMarks::editingALinkRemovesItsMark()
{
    QFETCH(int, editKey);
    QFETCH(QString, typed);
    QFETCH(QStringList, shown);
    QVERIFY(writeFindings(LinkFileName, threeLinksFindings()));
    auto form = DialogFixture::shownForm();
    QVERIFY(form);
    pressOnList(form.get(), Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(form->itemIndex(), 1);

    // The answer is queued before the key press, since the edit dialog opened by F2 or F3 is
    // modal.
    ModalAnswers answers;
    answers.then(ModalAnswers::type(typed));
    pressOnList(form.get(), Qt::Key(editKey));
    QVERIFY(answers.allAnswered());
    QCOMPARE(answers.unexpected, 0);
    // Gone from the dead or moved links, and unmarked in the whole list.
    QCOMPARE(shownDescriptions(form.get()), shown);
    // Escape returns to the whole list, where row 1 must be unmarked and its tooltip must no
    // longer say it is dead.
    pressOnList(form.get(), Qt::Key_Escape);
    QCOMPARE(markedRows(form.get()), QList<int>{3});
    QVERIFY(!shownToolTip(form.get(), 1).contains(QLatin1String("Dead link")));

    // Undone, the line is the one checked again.
    pressOnList(form.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(readAll(LinkFileName), ThreeLinks);
    QCOMPARE(markedRows(form.get()), (QList<int>{1, 3}));
}

void TestLinkFindingMarks::aHandEditRemovesItsMarkAMoveKeepsIt()
{
    QVERIFY(writeFindings(LinkFileName, threeLinksFindings()));
    auto form = DialogFixture::shownForm();
    QVERIFY(form);
    QCOMPARE(markedRows(form.get()), (QList<int>{1, 3}));

    // One's URL changed by hand, Three moved above Two.
    QVERIFY(writeAll(LinkFileName, anchor() + "\r\nOne|http://one.example/new\r\nThree|http://three.example/\r\n"
                                              "Two|http://two.example/\r\n"));
    // Waits up to 10 seconds for the dialog to show the rewritten file.
    QTRY_COMPARE_WITH_TIMEOUT(shownDescriptions(form.get()).value(2), QStringLiteral("Three"), 10000);
    // Three is still marked moved on its new row. One's changed line has lost its dead mark.
    QCOMPARE(markedRows(form.get()), QList<int>{2});
    QCOMPARE(findingOf(form.get(), 2).toInt(), int(LinkFinding::Kind::Moved));

    // Put back as it was checked, it is marked again.
    QVERIFY(writeAll(LinkFileName, anchor() + "\r\nOne|http://one.example/\r\nThree|http://three.example/\r\n"
                                              "Two|http://two.example/\r\n"));
    QTRY_COMPARE_WITH_TIMEOUT(markedRows(form.get()), (QList<int>{1, 2}), 10000);
}

void TestLinkFindingMarks::anyStateFileOpensTheDialog_data()
{
    QTest::addColumn<FindingsSetup>("setup");
    QTest::addColumn<QList<int>>("marked");
    const std::vector<LinkFinding> found{dead("One", "http://one.example/"), dead("Two", "http://two.example/"),
                                         moved("Three", "http://three.example/", "https://three.example/")};
    // Each named setup writes a state file that keeps only some of these three findings. Rows 1 to
    // kept are expected marked: kept 2 gives {1, 2}, and kept 0 gives none.
    for (const HostileFindings &row : hostileFindingsFiles(found)) {
        QList<int> marked;
        for (int i = 1; i <= row.kept; ++i)
            marked.append(i);
        QTest::newRow(row.name) << row.setup << marked;
    }
}

// Whatever the state file holds, the dialog must open and load all 4 rows. It marks only the
// findings the row keeps and leaves the link file unchanged.
void TestLinkFindingMarks::anyStateFileOpensTheDialog()
{
    QFETCH(FindingsSetup, setup);
    QFETCH(QList<int>, marked);
    QVERIFY(setup(LinkFileName));
    auto form = DialogFixture::shownForm();
    QVERIFY(form);
    QVERIFY(form->isLoaded());
    QCOMPARE(shownDescriptions(form.get()).size(), 4);
    QCOMPARE(markedRows(form.get()), marked);
    QCOMPARE(readAll(LinkFileName), ThreeLinks);
}

// Creates a full QApplication, since these tests show widgets, tooltips and menus.
QTEST_MAIN(TestLinkFindingMarks)
#include "tst_linkfindingmarks.moc"
