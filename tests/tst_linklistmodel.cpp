// The link list model: every change is one LinkEdit, applied and saved
// through one path, and taken back when the file did not take it.
#include "linkedit.h"
#include "linkfiles.h"
#include "linklistmodel.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QByteArray Links = anchor() + "\r\nOne|http://one.example/\r\nTwo|http://two.example/\r\n"
                                    "Three|http://three.example/\r\n";

LinkLine lineOf(const char *description, const char *url)
{
    return {description, url};
}

} // namespace

class TestLinkListModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void appliesAndTakesBack_data();
    void appliesAndTakesBack();
    void refusesEditOfAnotherList_data();
    void refusesEditOfAnotherList();
    void failedSaveLeavesListAsFile();
    void resetTakesFreshList();

private:
    std::unique_ptr<LinkListModel> loaded();

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_file;
};

void TestLinkListModel::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_file = m_dir->filePath(QStringLiteral("links.dat"));
    QVERIFY(writeAll(m_file, Links));
}

std::unique_ptr<LinkListModel> TestLinkListModel::loaded()
{
    auto model = std::make_unique<LinkListModel>(m_file);
    QString error;
    if (!model->load(&error))
        return nullptr;
    return model;
}

void TestLinkListModel::appliesAndTakesBack_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("delta");
    QTest::addColumn<QByteArray>("changed");
    const QByteArray a = anchor() + "\r\n";
    QTest::newRow("insert") << int(LinkEdit::Kind::Insert) << 2 << 0
                            << a + "One|http://one.example/\r\nNew|http://new.example/\r\nTwo|http://two.example/\r\n"
                                   "Three|http://three.example/\r\n";
    QTest::newRow("insert at the end") << int(LinkEdit::Kind::Insert) << 4 << 0
                                       << Links + "New|http://new.example/\r\n";
    QTest::newRow("remove") << int(LinkEdit::Kind::Remove) << 2 << 0
                            << a + "One|http://one.example/\r\nThree|http://three.example/\r\n";
    QTest::newRow("replace") << int(LinkEdit::Kind::Replace) << 3 << 0
                             << a + "One|http://one.example/\r\nTwo|http://two.example/\r\nNew|http://new.example/\r\n";
    QTest::newRow("move up") << int(LinkEdit::Kind::Move) << 2 << -1
                             << a + "Two|http://two.example/\r\nOne|http://one.example/\r\n"
                                    "Three|http://three.example/\r\n";
    QTest::newRow("move down") << int(LinkEdit::Kind::Move) << 2 << 1
                               << a + "One|http://one.example/\r\nThree|http://three.example/\r\n"
                                      "Two|http://two.example/\r\n";
}

void TestLinkListModel::appliesAndTakesBack()
{
    QFETCH(int, kind);
    QFETCH(int, row);
    QFETCH(int, delta);
    QFETCH(QByteArray, changed);
    auto model = loaded();
    QVERIFY(model);

    LinkEdit edit;
    edit.kind = LinkEdit::Kind(kind);
    edit.row = row;
    edit.delta = delta;
    edit.replacement = lineOf("New", "http://new.example/");
    if (edit.kind == LinkEdit::Kind::Insert) {
        edit.line = edit.replacement;
        edit.atEnd = row == model->count();
    } else {
        edit.line = model->line(row);
    }
    edit.after = model->line(row - 1);

    QSignalSpy resets(model.get(), &QAbstractItemModel::modelReset);
    QString error;
    QVERIFY2(model->apply(edit, &error), qPrintable(error));
    QCOMPARE(readAll(m_file), changed);
    QVERIFY2(model->apply(edit.inverse(), &error), qPrintable(error));
    QCOMPARE(readAll(m_file), Links);
    QCOMPARE(model->count(), 4);
    QCOMPARE(model->index(2).data().toString(), QStringLiteral("Two"));
    QCOMPARE(resets.count(), 0); // rows signalled one by one, never a reset
}

void TestLinkListModel::refusesEditOfAnotherList_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("delta");
    QTest::addColumn<QByteArray>("description");
    // Entries are found by their bytes, not their rows: these name none.
    QTest::newRow("remove: no such line") << int(LinkEdit::Kind::Remove) << 1 << 0 << QByteArray("Gone");
    QTest::newRow("remove: past the end") << int(LinkEdit::Kind::Remove) << 9 << 0 << QByteArray("Gone");
    QTest::newRow("insert: separator in the description") << int(LinkEdit::Kind::Insert) << 2 << 0
                                                          << QByteArray("a|b");
    QTest::newRow("move above the first") << int(LinkEdit::Kind::Move) << 1 << -1 << QByteArray();
}

void TestLinkListModel::refusesEditOfAnotherList()
{
    QFETCH(int, kind);
    QFETCH(int, row);
    QFETCH(int, delta);
    QFETCH(QByteArray, description);
    auto model = loaded();
    QVERIFY(model);
    LinkEdit edit;
    edit.kind = LinkEdit::Kind(kind);
    edit.row = row;
    edit.delta = delta;
    edit.line = kind == int(LinkEdit::Kind::Move) ? model->line(row)
                                                  : lineOf(description.constData(), "http://gone.example/");
    edit.after = model->line(row - 1 < model->count() ? row - 1 : 0);
    QString error;
    QVERIFY(!model->apply(edit, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(model->count(), 4);
    QCOMPARE(readAll(m_file), Links);
}

void TestLinkListModel::failedSaveLeavesListAsFile()
{
    auto model = loaded();
    QVERIFY(model);
    LinkEdit edit;
    edit.kind = LinkEdit::Kind::Insert;
    edit.row = 1;
    edit.line = lineOf("New", "http://new.example/");
    edit.after = model->line(0);
    QSignalSpy inserted(model.get(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(model.get(), &QAbstractItemModel::rowsRemoved);
    QString error;
    {
        FileSizeLimit limit(64);
        QVERIFY(!model->apply(edit, &error));
    }
    QVERIFY2(error.contains(m_file), qPrintable(error));
    QCOMPARE(readAll(m_file), Links);
    QCOMPARE(model->count(), 4);
    QCOMPARE(model->line(1), lineOf("One", "http://one.example/"));
    // Views saw the row come and go again.
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(removed.count(), 1);
}

void TestLinkListModel::resetTakesFreshList()
{
    auto model = loaded();
    QVERIFY(model);
    QVERIFY(writeAll(m_file, anchor() + "\r\nOther|http://other.example/\r\n"));
    LinkEntries fresh;
    QString error;
    QVERIFY(LoadLinks(m_file, &fresh, &error));
    QSignalSpy resets(model.get(), &QAbstractItemModel::modelReset);
    model->reset(std::move(fresh));
    QCOMPARE(resets.count(), 1);
    QCOMPARE(model->count(), 2);
    QCOMPARE(model->index(1).data(LinkListModel::UrlRole).toString(), QStringLiteral("http://other.example/"));
    QVERIFY(model->index(1).data(Qt::ToolTipRole).toString().contains(QLatin1String("Other")));
    QVERIFY(model->index(0).data(LinkListModel::FirstEntryRole).toBool());
    QVERIFY(!model->index(1).data(LinkListModel::FirstEntryRole).toBool());
}

QTEST_GUILESS_MAIN(TestLinkListModel)
#include "tst_linklistmodel.moc"
