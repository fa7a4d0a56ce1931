// The terminal command and an open links dialog on one file: what the
// command changes the dialog shows within a second, keeping the entry the
// user was on; what the dialog changes next goes onto it; what a check finds
// the dialog marks, until the command edits the link.
#include "dialogfixture.h"
#include "linklistmodel.h"
#include "localhttpserver.h"
#include "modalanswers.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTextDocument>

namespace {

// A change on disk is shown within a moment; the bound a test waits for it
// is far longer, so that a loaded machine does not fail it.
constexpr int ShownWithinMs = 10000;

// Description the dialog shows for the anchor, the file's first line. It is row 0 of every
// expected list, so a link's row equals the entry number the command takes.
const QString AnchorText = QStringLiteral("Vandrell's Delphi Resources");

// Runs the command on LinkFileName and blocks until it ends, so this process handles no events in
// the meantime. The dialog can only see the change once a QTRY macro spins the event loop
// afterwards. Returns -1 if the run passes 10 s or dies by a signal, else its exit code. Stderr is
// logged on a nonzero code, so a failing comparison shows why.
int runTolvane(const QStringList &arguments)
{
    QProcess tolvane;
    tolvane.start(QStringLiteral(TOLVANE_PATH), QStringList{QStringLiteral("--file"), LinkFileName} + arguments);
    if (!tolvane.waitForFinished(10000))
        return -1;
    if (tolvane.exitCode() != 0)
        qWarning("%s", tolvane.readAllStandardError().constData());
    // A run killed by a signal gives -1, so it can never pass a comparison with 0.
    return tolvane.exitStatus() == QProcess::NormalExit ? tolvane.exitCode() : -1;
}

// Runs the command while this process's events go on, so that a server in
// this process answers it; never through a proxy.
int runTolvaneServing(const QStringList &arguments)
{
    QProcess tolvane;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Each spelling of each variable is removed, since either may be read. With one left in place,
    // the command's requests to the local server could go to a proxy instead.
    for (const char *proxy : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        environment.remove(QString::fromLatin1(proxy));
    tolvane.setProcessEnvironment(environment);
    // QSignalSpy::wait runs this process's event loop while it waits, unlike waitForFinished. That
    // is what lets the server answer the command's requests.
    QSignalSpy ended(&tolvane, &QProcess::finished);
    tolvane.start(QStringLiteral(TOLVANE_PATH), QStringList{QStringLiteral("--file"), LinkFileName} + arguments);
    // After 60 s the child is killed and reaped before -1 is returned, so no command outlives the
    // test.
    if (!ended.wait(60000)) {
        tolvane.kill();
        tolvane.waitForFinished();
        return -1;
    }
    return tolvane.exitStatus() == QProcess::NormalExit ? tolvane.exitCode() : -1;
}

// Rows whose FindingRole data is set, in ascending order. Row 0 is the anchor, so a list of marked
// rows reads as entry numbers.
QList<int> markedRows(TLinkForm *form)
{
    QList<int> rows;
    const QAbstractItemModel *model = listOf(form)->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, 0).data(LinkListModel::FindingRole).isValid())
            rows.append(row);
    }
    return rows;
}

// A row's tooltip as the text it shows.
QString toolTipOf(TLinkForm *form, int row)
{
    // The tooltip is rich text. Laid out in a QTextDocument and read back as plain text, it loses
    // its markup, and the checks below match on that text.
    QTextDocument shown;
    shown.setHtml(listOf(form)->model()->index(row, 0).data(Qt::ToolTipRole).toString());
    return shown.toPlainText();
}

int selectedRow(TLinkForm *form)
{
    // A lost selection gives -1, which fails the comparison instead of reading a row that is not
    // there.
    const QModelIndexList selected = listOf(form)->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

} // namespace

// Each test function starts from the dialog fixture and a links file rewritten to ThreeLinks, so
// no test sees what an earlier one left.
class TestCliDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { m_fixture.initTestCase(); }
    void cleanupTestCase() { m_fixture.cleanupTestCase(); }
    void init()
    {
        QVERIFY(m_fixture.init());
        // Written after the fixture's own setup, so the file holds the anchor, One, Two and Three
        // whatever the previous test changed.
        QVERIFY(writeAll(LinkFileName, ThreeLinks));
    }

    void commandsChangesAreShownInAnOpenDialog_data();
    void commandsChangesAreShownInAnOpenDialog();
    void dialogsNextChangeGoesOntoTheCommands();
    void aCheckMarksTheLinksUntilTheCommandEditsThem();

private:
    DialogFixture m_fixture;
};

void TestCliDialog::commandsChangesAreShownInAnOpenDialog_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<int>("selected"); // "Two" was, and stays
    const QString one = QStringLiteral("One"), two = QStringLiteral("Two"), three = QStringLiteral("Three");
    // Entry numbers count links from 1 without the anchor. "--after 1" puts New below One, so Two,
    // selected at row 2, moves down to row 3.
    QTest::newRow("add") << QStringList{QStringLiteral("add"), QStringLiteral("http://new.example/"),
                                        QStringLiteral("New"), QStringLiteral("--after"), QStringLiteral("1")}
                         << QStringList{AnchorText, one, QStringLiteral("New"), two, three} << 3;
    // Removing entry 1 takes out One, and Two rises to row 1. The selection follows the entry, not
    // the row number.
    QTest::newRow("rm") << QStringList{QStringLiteral("rm"), QStringLiteral("1")}
                        << QStringList{AnchorText, two, three} << 1;
    QTest::newRow("edit") << QStringList{QStringLiteral("edit"), QStringLiteral("3"), QStringLiteral("--description"),
                                         QStringLiteral("Drei")}
                          << QStringList{AnchorText, one, two, QStringLiteral("Drei")} << 2;
    // Moving entry 3 to 1 puts Three at row 1 and pushes Two down to row 3.
    QTest::newRow("move") << QStringList{QStringLiteral("move"), QStringLiteral("3"), QStringLiteral("1")}
                          << QStringList{AnchorText, three, one, two} << 3;
    // The imported links are appended after the existing three, so Two keeps row 2.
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
    // Row 2 is Two. Selecting it before the command runs is what lets the last check see that the
    // reload kept the user's entry.
    clickRow(form.get(), 2);

    QCOMPARE(runTolvane(arguments), 0);
    // The QTRY macro spins the event loop until the dialog has read the file again, failing only
    // after ShownWithinMs.
    QTRY_COMPARE_WITH_TIMEOUT(shownDescriptions(form.get()), shown, ShownWithinMs);
    QCOMPARE(selectedRow(form.get()), selected);
}

void TestCliDialog::dialogsNextChangeGoesOntoTheCommands()
{
    auto form = DialogFixture::shownForm();
    QVERIFY(form);
    // Row 3 is Three, which the Delete key below removes.
    clickRow(form.get(), 3);
    // The command appends its link as entry 4, behind Three.
    QCOMPARE(runTolvane({QStringLiteral("add"), QStringLiteral("http://cli.example/"), QStringLiteral("From the "
                                                                                                      "terminal")}),
             0);
    // Deleted at once, whether or not the dialog has read the file again yet.
    ModalAnswers answers;
    // The delete asks for confirmation, so OK is queued to be pressed before the key is sent.
    answers.then(ModalAnswers::press(QMessageBox::Ok));
    QTest::keyClick(listOf(form.get()), Qt::Key_Delete);
    QTRY_VERIFY(answers.allAnswered());
    // The file holds the terminal's link and lacks Three. So the dialog's delete went onto the
    // file as the command left it, not onto the dialog's older copy, and the CRLF line ends were
    // kept.
    QCOMPARE(readAll(LinkFileName), anchor() + "\r\nOne|http://one.example/\r\nTwo|http://two.example/\r\n"
                                               "From the terminal|http://cli.example/\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(shownDescriptions(form.get()),
                              (QStringList{AnchorText, QStringLiteral("One"), QStringLiteral("Two"),
                                           QStringLiteral("From the terminal")}),
                              ShownWithinMs);
}

void TestCliDialog::aCheckMarksTheLinksUntilTheCommandEditsThem()
{
    LocalHttpServer server;
    QVERIFY(server.listen());
    // A dead link, one moved to /new, and a working one, so a check finds fault with two of the
    // three.
    server.route("/gone", LocalHttpServer::Route{404, {}, 0, false, 0});
    server.route("/old", LocalHttpServer::Route{301, "/new", 0, false, 0});
    server.route("/new", LocalHttpServer::Route{200, {}, 0, false, 0});
    server.route("/ok", LocalHttpServer::Route{200, {}, 0, false, 0});
    const QByteArray gone = server.url(QStringLiteral("/gone")).toUtf8();
    // File lines are the anchor, Gone, Moved and Fine, so rows 1 and 2 should be marked and row 3
    // not.
    QVERIFY(writeAll(LinkFileName, anchor() + "\r\nGone|" + gone + "\r\nMoved|" + server.url(QStringLiteral("/old")).toUtf8()
                                       + "\r\nFine|" + server.url(QStringLiteral("/ok")).toUtf8() + "\r\n"));
    // The check ends with status 1 here, where it meets a dead and a moved link. It runs with the
    // event loop going so that the server can answer.
    QCOMPARE(runTolvaneServing({QStringLiteral("check")}), 1);

    auto form = DialogFixture::shownForm();
    QVERIFY(form);
    QCOMPARE(markedRows(form.get()), (QList<int>{1, 2}));
    // Tooltip lines after the description give what the check found, then when it checked.
    QVERIFY(toolTipOf(form.get(), 1).contains(QLatin1String("\nDead link: HTTP 404 Not Found\nChecked ")));
    QVERIFY(toolTipOf(form.get(), 2).contains(QStringLiteral("\nMoved to ") + server.url(QStringLiteral("/new"))
                                              + QStringLiteral("\nChecked ")));

    // Moved by the command, it keeps its mark; edited, it loses it.
    QCOMPARE(runTolvane({QStringLiteral("move"), QStringLiteral("1"), QStringLiteral("3")}), 0);
    // After moving entry 1 to 3, the rows are Moved, Fine, Gone, so waiting for Gone at row 3 is
    // waiting for the reload. value() gives an empty string rather than failing while the list is
    // still shorter.
    QTRY_COMPARE_WITH_TIMEOUT(shownDescriptions(form.get()).value(3), QStringLiteral("Gone"), ShownWithinMs);
    // The marks follow their links: Moved now at row 1, Gone at row 3.
    QCOMPARE(markedRows(form.get()), (QList<int>{1, 3}));
    QCOMPARE(runTolvane({QStringLiteral("edit"), QStringLiteral("3"), QStringLiteral("--url"),
                         QStringLiteral("http://found-again.example/")}),
             0);
    // Editing Gone's address drops its mark; Moved, untouched by the edit, keeps its own.
    QTRY_COMPARE_WITH_TIMEOUT(markedRows(form.get()), QList<int>{1}, ShownWithinMs);
}

QTEST_MAIN(TestCliDialog)
#include "tst_clidialog.moc"
