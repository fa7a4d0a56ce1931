// The dialog's filter as a model: every change of the list, with and
// without a filter, passed on as the change it makes to the shown rows;
// and the same with only the links a check found dead or moved shown.
#include "findingsfiles.h"
#include "linkedit.h"
#include "linkfiles.h"
#include "linkfiltermodel.h"
#include "linklistmodel.h"

#include <QAbstractItemModelTester>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// "ap" is in Apple and Apricot only; the anchor does not hold it.
const QByteArray Links = anchor() + "\r\n"
                                    "Apple|http://apple.example/\r\n"
                                    "Banana|http://banana.example/\r\n"
                                    "Cherry|http://cherry.example/\r\n"
                                    "Apricot|http://apricot.example/\r\n"
                                    "Date|http://date.example/\r\n"
                                    "Avocado|http://avocado.example/\r\n";

using Change = std::function<bool(LinkListModel *)>;

// Applies the change through the model's own apply() and returns whether it succeeded. The commit
// it fills in is thrown away. Every Change below goes through here, so a failed apply makes the
// test's QVERIFY fail before any announcement is compared.
bool saved(LinkListModel *model, const LinkChange &change)
{
    LinkCommit result;
    return model->apply(change, &result);
}

LinkLine lineOf(const char *description)
{
    return {description, std::string("http://") + description + ".example/"};
}

// Row and description are copied into the lambda, but the line at `row` is read only when the
// change runs. The edit is built against the list as it is then. Inserting below row 2 puts the
// new line at source row 3.
Change insertBelow(int row, const char *description)
{
    return [=](LinkListModel *model) {
        return saved(model, {LinkEdit::insertBelow(row, model->line(row), lineOf(description))});
    };
}

// Passes the line above as well as the line removed, so the row must have one above it. Every use
// here removes row 2 or later.
Change removeRow(int row)
{
    return [=](LinkListModel *model) {
        return saved(model, {LinkEdit::remove(row, model->line(row), model->line(row - 1))});
    };
}

// Swaps the line at `row` for a new one in place. Whether it matches the filter afterwards depends
// only on the new description.
Change replaceLine(int row, const char *description)
{
    return [=](LinkListModel *model) {
        return saved(model, {LinkEdit::replace(row, model->line(row), lineOf(description))});
    };
}

// A positive delta moves down. Announcements use Qt's rowsMoved numbering, where the destination
// is the old row the moved one is put before. Row 2 moved down 2 ends on row 4, so it is announced
// "to 5". Row 4 moved up 2 ends on row 2, announced "to 2".
Change moveRow(int row, int delta)
{
    return [=](LinkListModel *model) { return saved(model, {LinkEdit::move(row, model->line(row), delta)}); };
}

// More than one edit at once: the list shows what the store saved, anew.
Change twoEdits()
{
    // Fig goes below row 2, onto row 3. Grape is then put below Fig, so the second edit names Fig
    // as the line on row 3, which it becomes only after the first edit. With "ap", Grape is a
    // newly shown row, yet only a reset is expected.
    return [](LinkListModel *model) {
        const LinkLine fig = lineOf("Fig");
        const LinkLine grape = lineOf("Grape");
        return saved(model, {LinkEdit::insertBelow(2, model->line(2), fig),
                             LinkEdit::insertBelow(3, fig, grape)});
    };
}

// The list announces a new order of the same rows.
Change sameLayout()
{
    // Nothing moves. The proxy must still pass the layout change on and keep showing the same
    // rows.
    return [](LinkListModel *model) {
        Q_EMIT model->layoutAboutToBeChanged();
        Q_EMIT model->layoutChanged();
        return true;
    };
}

// Announces the rows as changed without changing them. With "ap", rows 0 to 6 cover shown Apple
// and Apricot, so the proxy is expected to narrow this to its own rows 0 and 1. Rows 2 to 3,
// Banana and Cherry, are both hidden and must say nothing.
Change dataChangedIn(int first, int last)
{
    return [=](LinkListModel *model) {
        Q_EMIT model->dataChanged(model->index(first), model->index(last));
        return true;
    };
}

// The source rows a plain search of every row shows.
QList<int> recomputed(const LinkListModel &model, const QString &filter)
{
    // The reference result that the proxy is checked against. It matches the display text or the
    // URL, case-insensitively. An empty filter is contained in every string, so with no filter
    // every row is listed, in source order.
    QList<int> rows;
    for (int row = 0; row < model.count(); ++row) {
        const QModelIndex index = model.index(row);
        if (index.data().toString().contains(filter, Qt::CaseInsensitive)
            || index.data(LinkListModel::UrlRole).toString().contains(filter, Qt::CaseInsensitive))
            rows.append(row);
    }
    return rows;
}

// Proxy rows in order, mapped back to source rows. Comparing this list with recomputed() checks
// both which rows are shown and their order.
QList<int> shownSourceRows(const LinkFilterModel &proxy)
{
    QList<int> rows;
    for (int row = 0; row < proxy.rowCount(); ++row)
        rows.append(proxy.mapToSource(proxy.index(row, 0)).row());
    return rows;
}

// The source rows with a finding whose description or URL holds `filter`.
QList<int> recomputedFindings(const LinkListModel &model, const QString &filter)
{
    // The same text match, kept only where the model reports a finding. With the findings written
    // in init and no text, that is rows 1, 3 and 4.
    QList<int> rows;
    for (const int row : recomputed(model, filter)) {
        if (model.finding(row))
            rows.append(row);
    }
    return rows;
}

// The proxy's announcements, in words: which shown rows went where.
class Announcements
{
public:
    // The connections use the proxy as context, so they end with it. Only the signals after each
    // change are recorded: the about-to-be signals, parents and columns are left out. Layout is
    // recorded once, on layoutChanged.
    explicit Announcements(QAbstractItemModel *model)
    {
        const auto range = [this](const char *what) {
            return [this, what](const QModelIndex &, int first, int last) {
                said.append(QStringLiteral("%1 %2-%3").arg(QLatin1String(what)).arg(first).arg(last));
            };
        };
        QObject::connect(model, &QAbstractItemModel::rowsInserted, model, range("inserted"));
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, model, range("removed"));
        QObject::connect(model, &QAbstractItemModel::rowsMoved, model,
                         [this](const QModelIndex &, int first, int last, const QModelIndex &, int to) {
                             said.append(QStringLiteral("moved %1-%2 to %3").arg(first).arg(last).arg(to));
                         });
        QObject::connect(model, &QAbstractItemModel::dataChanged, model,
                         [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                             said.append(QStringLiteral("changed %1-%2").arg(topLeft.row()).arg(bottomRight.row()));
                         });
        QObject::connect(model, &QAbstractItemModel::modelReset, model, [this] { said.append(QStringLiteral("reset")); });
        QObject::connect(model, &QAbstractItemModel::layoutChanged, model,
                         [this] { said.append(QStringLiteral("layout")); });
    }
    // Announcements in the order they were emitted, e.g. "inserted 1-1" or "moved 0-0 to 2". The
    // test compares the whole list, so any extra or missing signal fails it.
    QStringList said;
};

} // namespace

// Needed before Change can be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(Change)

class TestLinkFilterProxy : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void sourceChangeIsPassedOn_data();
    void sourceChangeIsPassedOn();
    void newFilterKeepsSelectedEntry_data();
    void newFilterKeepsSelectedEntry();
    void onlyFindingsFollowEveryChange_data();
    void onlyFindingsFollowEveryChange();
    void onlyFindingsKeepTheSelectedEntry_data();
    void onlyFindingsKeepTheSelectedEntry();

private:
    // Replaced in every init(), which deletes the previous directory. The list file and
    // XDG_STATE_HOME both point inside it, so no edit or finding carries over from one data row to
    // the next.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The source model every proxy in these tests wraps. It is rebuilt from the unedited file
    // before each row.
    std::unique_ptr<LinkListModel> m_links;
};

// QtTest runs this before every data row, so each row starts from the same seven lines: the
// anchor, then Apple to Avocado on source rows 1 to 6.
void TestLinkFilterProxy::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    const QString file = m_dir->filePath(QStringLiteral("links.dat"));
    QVERIFY(writeAll(file, Links));
    // Apple, Cherry and Apricot were found dead or moved.
    qputenv("XDG_STATE_HOME", QFile::encodeName(m_dir->filePath(QStringLiteral("state"))));
    QVERIFY(writeFindings(file, {dead("Apple", "http://apple.example/"), dead("Cherry", "http://cherry.example/"),
                                 moved("Apricot", "http://apricot.example/", "https://apricot.example/")}));
    // The model loads only after the findings exist, so rows 1, 3 and 4 carry findings from the
    // start.
    m_links = std::make_unique<LinkListModel>(LinkStore(file));
    QString error;
    QVERIFY2(m_links->load(&error), qPrintable(error));
}

void TestLinkFilterProxy::sourceChangeIsPassedOn_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<Change>("change");
    QTest::addColumn<QStringList>("said");

    const QString none;
    // With no filter, the shown rows are the source rows. The new line on source row 3 is
    // announced on row 3.
    QTest::newRow("no filter, insert") << none << insertBelow(2, "Fig") << QStringList{QStringLiteral("inserted 3-3")};
    QTest::newRow("no filter, remove") << none << removeRow(3) << QStringList{QStringLiteral("removed 3-3")};
    QTest::newRow("no filter, edit") << none << replaceLine(2, "Pear") << QStringList{QStringLiteral("changed 2-2")};
    QTest::newRow("no filter, move down") << none << moveRow(2, 2) << QStringList{QStringLiteral("moved 2-2 to 5")};
    QTest::newRow("no filter, move up") << none << moveRow(4, -2) << QStringList{QStringLiteral("moved 4-4 to 2")};
    // Two edits at once are expected as a reset both with and without a filter, not as two
    // inserts.
    QTest::newRow("no filter, reset") << none << twoEdits() << QStringList{QStringLiteral("reset")};
    QTest::newRow("no filter, layout") << none << sameLayout() << QStringList{QStringLiteral("layout")};
    QTest::newRow("no filter, rows changed") << none << dataChangedIn(1, 5) << QStringList{QStringLiteral("changed 1-5")};

    // Shown: Apple (source row 1) and Apricot (4).
    const QString ap = QStringLiteral("ap");
    // Grape lands on source row 3, between Apple on 1 and Apricot, which moves to 5, so it becomes
    // shown row 1. On top, it lands above Apple on shown row 0. Below Avocado (6), it lands after
    // both on shown row 2.
    QTest::newRow("matching insert") << ap << insertBelow(2, "Grape") << QStringList{QStringLiteral("inserted 1-1")};
    QTest::newRow("matching insert on top") << ap << insertBelow(0, "Grape") << QStringList{QStringLiteral("inserted 0-0")};
    QTest::newRow("matching insert at the end") << ap << insertBelow(6, "Grape") << QStringList{QStringLiteral("inserted 2-2")};
    QTest::newRow("hidden insert") << ap << insertBelow(2, "Fig") << QStringList{};
    // Apricot was the second shown row, so its removal is announced on row 1.
    QTest::newRow("shown remove") << ap << removeRow(4) << QStringList{QStringLiteral("removed 1-1")};
    QTest::newRow("hidden remove") << ap << removeRow(2) << QStringList{};
    // Cherry on row 3 becomes Grape, which now matches and appears between Apple and Apricot.
    // Apple becoming Pear leaves row 0. Apricot becoming Apricots still matches, so it is only a
    // change.
    QTest::newRow("edit starts matching") << ap << replaceLine(3, "Grape") << QStringList{QStringLiteral("inserted 1-1")};
    QTest::newRow("edit stops matching") << ap << replaceLine(1, "Pear") << QStringList{QStringLiteral("removed 0-0")};
    QTest::newRow("edit still matching") << ap << replaceLine(4, "Apricots") << QStringList{QStringLiteral("changed 1-1")};
    QTest::newRow("edit still hidden") << ap << replaceLine(2, "Kiwi") << QStringList{};
    // Apple moves 3 rows down to source row 4, past Apricot. The shown order becomes Apricot,
    // Apple, announced as "moved 0-0 to 2". Moving Apricot 3 rows up puts it above Apple: "moved
    // 1-1 to 0".
    QTest::newRow("shown moves past shown") << ap << moveRow(1, 3) << QStringList{QStringLiteral("moved 0-0 to 2")};
    QTest::newRow("shown moves up past shown") << ap << moveRow(4, -3) << QStringList{QStringLiteral("moved 1-1 to 0")};
    // Apple swaps with hidden Banana. Its source row changes but the shown order does not, so
    // nothing is said. Date moving up between Apple and Cherry likewise changes nothing shown.
    QTest::newRow("shown moves past hidden") << ap << moveRow(1, 1) << QStringList{};
    QTest::newRow("hidden moves past shown") << ap << moveRow(5, -3) << QStringList{};
    QTest::newRow("filter, reset") << ap << twoEdits() << QStringList{QStringLiteral("reset")};
    QTest::newRow("filter, layout") << ap << sameLayout() << QStringList{QStringLiteral("layout")};
    // Of source rows 0 to 6, only Apple and Apricot are shown, so the change is narrowed to proxy
    // rows 0 to 1.
    QTest::newRow("filter, rows changed") << ap << dataChangedIn(0, 6) << QStringList{QStringLiteral("changed 0-1")};
    QTest::newRow("filter, hidden rows changed") << ap << dataChangedIn(2, 3) << QStringList{};
}

// One source change, then three checks. The proxy must say exactly the expected announcements,
// show what a fresh search would show, and keep the persistent indexes a view holds on the right
// entries.
void TestLinkFilterProxy::sourceChangeIsPassedOn()
{
    QFETCH(QString, filter);
    QFETCH(Change, change);
    QFETCH(QStringList, said);

    LinkFilterModel proxy(m_links.get());
    // Checks the proxy's model rules after every signal and fails the test through QtTest when one
    // is broken.
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
    proxy.setFilterText(filter);
    QCOMPARE(shownSourceRows(proxy), recomputed(*m_links, filter));

    // Each shown row held as a view holds its selection, beside its entry.
    QList<QPersistentModelIndex> held;
    QList<QPersistentModelIndex> entries;
    for (int row = 0; row < proxy.rowCount(); ++row) {
        held.append(proxy.index(row, 0));
        entries.append(proxy.mapToSource(proxy.index(row, 0)));
    }

    // Built only after the filter is set and the indexes are taken, so only the change's own
    // signals are recorded.
    Announcements announcements(&proxy);
    // The change goes to the source model. The proxy sees it only through the source's signals.
    QVERIFY(change(m_links.get()));
    QCOMPARE(announcements.said, said);
    QCOMPARE(shownSourceRows(proxy), recomputed(*m_links, filter));
    for (qsizetype i = 0; i < held.size(); ++i) {
        // Still on its entry while that is shown; gone with it otherwise.
        const bool shown = entries[i].isValid() && proxy.mapFromSource(entries[i]).isValid();
        QCOMPARE(held[i].isValid(), shown);
        if (shown)
            QCOMPARE(proxy.mapToSource(held[i]), QModelIndex(entries[i]));
    }
}

// heldRow is a source row. rowAfter is its proxy row once the new filter is set, or -1 where it is
// hidden. A persistent index that became invalid reports row -1.
void TestLinkFilterProxy::newFilterKeepsSelectedEntry_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("heldRow");
    QTest::addColumn<int>("rowAfter");

    // Under "ap", Apricot on source row 4 follows Apple and becomes shown row 1. Cherry on row 3
    // holds no "ap", so its index goes.
    QTest::newRow("filter typed, entry matches") << QString() << QStringLiteral("ap") << 4 << 1;
    QTest::newRow("filter typed, entry hidden") << QString() << QStringLiteral("ap") << 3 << -1;
    // "apr" keeps only Apricot, on row 0. "app" keeps only Apple, so Apricot's index goes.
    QTest::newRow("narrowed, entry matches") << QStringLiteral("ap") << QStringLiteral("apr") << 4 << 0;
    QTest::newRow("narrowed, entry hidden") << QStringLiteral("ap") << QStringLiteral("app") << 4 << -1;
    // Every fruit URL holds "a" in "example", so all rows above Apricot are shown again and it is
    // back on row 4, as it is with no filter.
    QTest::newRow("widened") << QStringLiteral("apr") << QStringLiteral("a") << 4 << 4;
    QTest::newRow("filter cleared") << QStringLiteral("apr") << QString() << 4 << 4;
    // With "c", Cherry and the first line are shown above Apricot, which puts it on row 2.
    QTest::newRow("another filter") << QStringLiteral("apr") << QStringLiteral("c") << 4 << 2;
}

void TestLinkFilterProxy::newFilterKeepsSelectedEntry()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(int, heldRow);
    QFETCH(int, rowAfter);

    LinkFilterModel proxy(m_links.get());
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
    proxy.setFilterText(before);
    // Taken under the first filter. The data rows pick an entry that filter shows, which the
    // QVERIFY below checks.
    const QPersistentModelIndex held = proxy.indexOfSourceRow(heldRow);
    QVERIFY(held.isValid());

    proxy.setFilterText(after);
    QCOMPARE(shownSourceRows(proxy), recomputed(*m_links, after));
    QCOMPARE(held.row(), rowAfter);
    if (rowAfter >= 0)
        QCOMPARE(proxy.sourceRow(held), heldRow);
}

// The same changes are run with no text and with "ap". The tag gets ", "ap"" appended in the
// second pass so that every tag is unique.
void TestLinkFilterProxy::onlyFindingsFollowEveryChange_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<Change>("change");

    // Shown: Apple (source row 1), Cherry (3), Apricot (4); with "ap", Apple and Apricot.
    for (const QString &filter : {QString(), QStringLiteral("ap")}) {
        const QByteArray with = filter.isEmpty() ? QByteArray() : ", \"" + filter.toUtf8() + '"';
        const auto row = [&](const char *name) { return QByteArray(name) + with; };
        // Grape goes below row 0. It has no finding, so it stays hidden, but it shifts Apple and
        // every row below it down by one.
        QTest::newRow(row("insert above a shown one").constData()) << filter << insertBelow(0, "Grape");
        // Cherry, row 3, is shown with findings only, but not under "ap".
        QTest::newRow(row("shown remove").constData()) << filter << removeRow(3);
        QTest::newRow(row("hidden remove").constData()) << filter << removeRow(2);
        // The expectation is taken from the model's finding() after the edit, so the row is
        // compared with whatever the model now reports for the new line.
        QTest::newRow(row("an edit loses the finding").constData()) << filter << replaceLine(1, "Apple pie");
        QTest::newRow(row("an edit of a hidden one").constData()) << filter << replaceLine(5, "Damson");
        QTest::newRow(row("shown moves past shown").constData()) << filter << moveRow(1, 3);
        QTest::newRow(row("hidden moves past shown").constData()) << filter << moveRow(5, -3);
        QTest::newRow(row("reset").constData()) << filter << twoEdits();
        QTest::newRow(row("layout").constData()) << filter << sameLayout();
        QTest::newRow(row("rows changed").constData()) << filter << dataChangedIn(0, 6);
    }
}

// No announcements are compared here. The proxy must end up showing what a fresh search plus
// finding() would show, and held indexes must follow their entries as in sourceChangeIsPassedOn.
void TestLinkFilterProxy::onlyFindingsFollowEveryChange()
{
    QFETCH(QString, filter);
    QFETCH(Change, change);

    LinkFilterModel proxy(m_links.get());
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Both conditions apply together. With "ap", Cherry has a finding but fails the text, leaving
    // rows 1 and 4.
    proxy.setOnlyFindings(true);
    proxy.setFilterText(filter);
    QCOMPARE(shownSourceRows(proxy), filter.isEmpty() ? (QList<int>{1, 3, 4}) : (QList<int>{1, 4}));
    QList<QPersistentModelIndex> held;
    QList<QPersistentModelIndex> entries;
    for (int row = 0; row < proxy.rowCount(); ++row) {
        held.append(proxy.index(row, 0));
        entries.append(proxy.mapToSource(proxy.index(row, 0)));
    }

    QVERIFY(change(m_links.get()));
    QCOMPARE(shownSourceRows(proxy), recomputedFindings(*m_links, filter));
    for (qsizetype i = 0; i < held.size(); ++i) {
        const bool shown = entries[i].isValid() && proxy.mapFromSource(entries[i]).isValid();
        QCOMPARE(held[i].isValid(), shown);
        if (shown)
            QCOMPARE(proxy.mapToSource(held[i]), QModelIndex(entries[i]));
    }
    // And all again, the text alone.
    proxy.setOnlyFindings(false);
    QCOMPARE(shownSourceRows(proxy), recomputed(*m_links, filter));
}

void TestLinkFilterProxy::onlyFindingsKeepTheSelectedEntry_data()
{
    QTest::addColumn<QString>("text");
    // The proxy is first set to the opposite state, so the held index is taken before the toggle.
    QTest::addColumn<bool>("only");   // what the toggle is turned to
    QTest::addColumn<int>("heldRow"); // a source row, shown before
    QTest::addColumn<int>("rowAfter");
    // With findings only and no text, rows 1, 3 and 4 are shown, so Cherry (3) becomes row 1.
    // Banana (2) has no finding, so its index goes.
    QTest::newRow("on, entry dead") << QString() << true << 3 << 1;
    QTest::newRow("on, entry fine") << QString() << true << 2 << -1;
    // "ap" with findings only shows Apple and Apricot, so Apricot is on row 1. Switched off with
    // "ap", the same two rows are shown, so it is still on row 1.
    QTest::newRow("on with text, entry moved") << QStringLiteral("ap") << true << 4 << 1;
    // Switched off with no text, every row is shown again and Apricot is back on source row 4.
    QTest::newRow("off, back in its place") << QString() << false << 4 << 4;
    QTest::newRow("off with text") << QStringLiteral("ap") << false << 4 << 1;
}

void TestLinkFilterProxy::onlyFindingsKeepTheSelectedEntry()
{
    QFETCH(QString, text);
    QFETCH(bool, only);
    QFETCH(int, heldRow);
    QFETCH(int, rowAfter);

    LinkFilterModel proxy(m_links.get());
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
    proxy.setFilterText(text);
    proxy.setOnlyFindings(!only);
    const QPersistentModelIndex held = proxy.indexOfSourceRow(heldRow);
    QVERIFY(held.isValid());

    proxy.setOnlyFindings(only);
    QCOMPARE(shownSourceRows(proxy), only ? recomputedFindings(*m_links, text) : recomputed(*m_links, text));
    QCOMPARE(held.row(), rowAfter);
    if (rowAfter >= 0)
        QCOMPARE(proxy.sourceRow(held), heldRow);
}

// Creates a QCoreApplication only: these tests use models and no widgets.
QTEST_GUILESS_MAIN(TestLinkFilterProxy)
#include "tst_linkfilterproxy.moc"
