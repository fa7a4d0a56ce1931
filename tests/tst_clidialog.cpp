// The terminal command and an open links dialog on one file: what the
// command changes the dialog shows within a second, keeping the entry the
// user was on; what the dialog changes next goes onto it.
#include "dialogfixture.h"
#include "modalanswers.h"

#include <QProcess>

namespace {

// A change on disk is shown within a moment; the bound a test waits for it
// is far longer, so that a loaded machine does not fail it.
constexpr int ShownWithinMs = 10000;

const QString AnchorText = QStringLiteral("Vandrell's Delphi Resources");

int runTolvane(const QStringList &arguments)
{
    QProcess tolvane;
    tolvane.start(QStringLiteral(TOLVANE_PATH), QStringList{QStringLiteral("--file"), LinkFileName} + arguments);
    if (!tolvane.waitForFinished(10000))
        return -1;
    if (tolvane.exitCode() != 0)
        qWarning("%s", tolvane.readAllStandardError().constData());
    return tolvane.exitStatus() == QProcess::NormalExit ? tolvane.exitCode() : -1;
}

int selectedRow(TLinkForm *form)
{
    const QModelIndexList selected = listOf(form)->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

} // namespace

class TestCliDialog : public QObject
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

    void commandsChangesAreShownInAnOpenDialog_data();
    void commandsChangesAreShownInAnOpenDialog();
    void dialogsNextChangeGoesOntoTheCommands();

private:
    DialogFixture m_fixture;
};

void TestCliDialog::commandsChangesAreShownInAnOpenDialog_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<int>("selected"); // "Two" was, and stays
    const QString one = QStringLiteral("One"), two = QStringLiteral("Two"), three = QStringLiteral("Three");
    QTest::newRow("add") << QStringList{QStringLiteral("add"), QStringLiteral("http://new.example/"),
                                        QStringLiteral("New"), QStringLiteral("--after"), QStringLiteral("1")}
                         << QStringList{AnchorText, one, QStringLiteral("New"), two, three} << 3;
    QTest::newRow("rm") << QStringList{QStringLiteral("rm"), QStringLiteral("1")}
                        << QStringList{AnchorText, two, three} << 1;
    QTest::newRow("edit") << QStringList{QStringLiteral("edit"), QStringLiteral("3"), QStringLiteral("--description"),
                                         QStringLiteral("Drei")}
                          << QStringList{AnchorText, one, two, QStringLiteral("Drei")} << 2;
    QTest::newRow("move") << QStringList{QStringLiteral("move"), QStringLiteral("3"), QStringLiteral("1")}
                          << QStringList{AnchorText, three, one, two} << 3;
    QTest::newRow("import") << QStringList{QStringLiteral("import"),
                                           QStringLiteral(TOLVANE_TEST_DATA "/bookmarks/dd-notes-unclosed.html")}
                            << QStringList{AnchorText, one, two, three, QStringLiteral("LWN.net"),
                                           QStringLiteral("Kernel docs"), QStringLiteral("PL papers"),
                                           QStringLiteral("OpenBSD FAQ"), QStringLiteral("GNU make manual"),
                                           QStringLiteral("CMake\u00b6 Reference Documentation")}
                            << 2;
}

void TestCliDialog::commandsChangesAreShownInAnOpenDialog()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, shown);
    QFETCH(int, selected);
    auto form = DialogFixture::shownForm();
    QVERIFY(form);
    clickRow(form.get(), 2);

    QCOMPARE(runTolvane(arguments), 0);
    QTRY_COMPARE_WITH_TIMEOUT(shownDescriptions(form.get()), shown, ShownWithinMs);
    QCOMPARE(selectedRow(form.get()), selected);
}

void TestCliDialog::dialogsNextChangeGoesOntoTheCommands()
{
    auto form = DialogFixture::shownForm();
    QVERIFY(form);
    clickRow(form.get(), 3);
    QCOMPARE(runTolvane({QStringLiteral("add"), QStringLiteral("http://cli.example/"), QStringLiteral("From the "
                                                                                                      "terminal")}),
             0);
    // Deleted at once, whether or not the dialog has read the file again yet.
    ModalAnswers answers;
    answers.then(ModalAnswers::press(QMessageBox::Ok));
    QTest::keyClick(listOf(form.get()), Qt::Key_Delete);
    QTRY_VERIFY(answers.allAnswered());
    QCOMPARE(readAll(LinkFileName), anchor() + "\r\nOne|http://one.example/\r\nTwo|http://two.example/\r\n"
                                               "From the terminal|http://cli.example/\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(shownDescriptions(form.get()),
                              (QStringList{AnchorText, QStringLiteral("One"), QStringLiteral("Two"),
                                           QStringLiteral("From the terminal")}),
                              ShownWithinMs);
}

QTEST_MAIN(TestCliDialog)
#include "tst_clidialog.moc"
