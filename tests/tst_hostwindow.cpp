// The host's window over the test probe package: which experts get a menu
// entry and how it looks, running one, and an expert that throws.

#include "expertregistry.h"
#include "hostwindow.h"
#include "packageloader.h"
#include "modalanswers.h"
#include "testsupport.h"

#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString ProbePackage = TestPackage("tp_probe");

QAction *command(HostWindow &window, const char *id)
{
    return window.findChild<QAction *>(QLatin1String(id));
}

} // namespace

class TestHostWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void helpMenuListsMenuCommandsInOrder();
    void commandFollowsExpertState_data();
    void commandFollowsExpertState();
    void choosingACommandExecutesItOnce();
    void exceptionIsShownAndHostGoesOn_data();
    void exceptionIsShownAndHostGoesOn();
    void noExpertsNoSeparator();
    void loadMessagesAreShown();

private:
    int executions(const char *id) const
    {
        return int(ReadLines(m_logFile).count(QStringLiteral("tp_probe: execute ") + QLatin1String(id)));
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_logFile;
    std::unique_ptr<PackageLoader> m_loader;
};

void TestHostWindow::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_logFile = m_dir->filePath(QStringLiteral("log.txt"));
    qputenv("TOLVANE_TEST_LOG", QFile::encodeName(m_logFile));
    m_loader = std::make_unique<PackageLoader>();
    QString error;
    QVERIFY2(m_loader->load(ProbePackage, &error), qPrintable(error));
}

void TestHostWindow::cleanup()
{
    m_loader.reset();
    qunsetenv("TOLVANE_TEST_LOG");
    m_dir.reset();
}

void TestHostWindow::helpMenuListsMenuCommandsInOrder()
{
    HostWindow window(*m_loader);
    QStringList texts;
    for (QAction *action : window.findChild<QMenu *>(QStringLiteral("menuHelp"))->actions())
        texts.append(action->isSeparator() ? QStringLiteral("--") : action->text());
    // The form wizard is registered but is no menu command.
    QCOMPARE(texts, QStringList({QStringLiteral("&Plain"), QStringLiteral("T&hrows"), QStringLiteral("&Unknown"),
                                 QStringLiteral("&Checked"), QStringLiteral("--"),
                                 QStringLiteral("&About Tolvane Host")}));
    QVERIFY(ExpertRegistry::find("Test.Form"));
    QVERIFY(!command(window, "Test.Form"));
}

void TestHostWindow::commandFollowsExpertState_data()
{
    QTest::addColumn<QByteArray>("id");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<bool>("icon");
    QTest::newRow("enabled, no glyph") << QByteArray("Test.Plain") << true << false << false;
    QTest::newRow("checked, disabled, glyph") << QByteArray("Test.Checked") << false << true << true;
}

void TestHostWindow::commandFollowsExpertState()
{
    QFETCH(QByteArray, id);
    QFETCH(bool, enabled);
    QFETCH(bool, checked);
    QFETCH(bool, icon);
    HostWindow window(*m_loader);
    QAction *action = command(window, id.constData());
    QVERIFY(action);
    QCOMPARE(action->isEnabled(), enabled);
    QCOMPARE(action->isChecked(), checked);
    QCOMPARE(!action->icon().isNull(), icon);
    QCOMPARE(action->statusTip(), QStringLiteral("Comment of ") + QString::fromLatin1(id));
}

void TestHostWindow::choosingACommandExecutesItOnce()
{
    HostWindow window(*m_loader);
    window.show();
    QCOMPARE(executions("Test.Plain"), 0);
    command(window, "Test.Plain")->trigger();
    QCOMPARE(executions("Test.Plain"), 1);
    command(window, "Test.Plain")->trigger();
    QCOMPARE(executions("Test.Plain"), 2);
    // A disabled command does not run, even when triggered from code.
    command(window, "Test.Checked")->trigger();
    QCOMPARE(executions("Test.Checked"), 0);
}

void TestHostWindow::exceptionIsShownAndHostGoesOn_data()
{
    QTest::addColumn<QByteArray>("id");
    QTest::addColumn<QString>("message");
    QTest::newRow("std::exception") << QByteArray("Test.Throws")
                                    << QStringLiteral("The expert \"Test.Throws\" failed: the probe refused to run");
    QTest::newRow("anything else") << QByteArray("Test.Unknown")
                                   << QStringLiteral("The expert \"Test.Unknown\" failed with an unknown exception.");
}

void TestHostWindow::exceptionIsShownAndHostGoesOn()
{
    QFETCH(QByteArray, id);
    QFETCH(QString, message);
    HostWindow window(*m_loader);
    window.show();

    QString shown;
    ModalAnswers answers;
    answers.then([&](QWidget *modal) {
        if (auto *box = qobject_cast<QMessageBox *>(modal))
            shown = box->text();
        modal->close();
    });
    command(window, id.constData())->trigger();
    QVERIFY(answers.allAnswered() && answers.seen.size() == 1);
    QCOMPARE(shown, message);
    QCOMPARE(executions(id.constData()), 1);

    QVERIFY(window.isVisible());
    command(window, "Test.Plain")->trigger();
    QCOMPARE(executions("Test.Plain"), 1);
}

void TestHostWindow::noExpertsNoSeparator()
{
    m_loader->unloadAll();
    HostWindow window(*m_loader);
    const QList<QAction *> actions = window.findChild<QMenu *>(QStringLiteral("menuHelp"))->actions();
    QCOMPARE(actions.size(), 1);
    QCOMPARE(actions[0]->objectName(), QStringLiteral("actionAbout"));
}

void TestHostWindow::loadMessagesAreShown()
{
    HostWindow window(*m_loader);
    window.show();
    const QStringList messages = {QStringLiteral("/a/b.so: no such file"),
                                  QStringLiteral("/a/c.so: not a loadable library (bad)")};
    window.showMessages(messages);
    const auto *log = window.findChild<QPlainTextEdit *>(QStringLiteral("messages"));
    QCOMPARE(log->toPlainText(), messages.join(QLatin1Char('\n')));
    // The box does not block the window: it is open, not run.
    QTRY_VERIFY(qobject_cast<QMessageBox *>(QApplication::activeModalWidget()));
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    QCOMPARE(box->text(), messages.join(QLatin1Char('\n')));
    box->close();
}

QTEST_MAIN(TestHostWindow)
#include "tst_hostwindow.moc"
