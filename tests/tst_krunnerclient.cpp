// Plasma's own runner manager (KRunner's RunnerManager, KDE Frameworks 5)
// loading the runner file the package installs and asking tolvane-search
// through it, as Plasma's search does: on a session bus of the test's own,
// which starts the service, on a real links file, with a stand-in desktop
// opener and clipboard.
#include "fakeklipper.h"
#include "linkfiles.h"
#include "privatesessionbus.h"

#include <KRunner/QueryMatch>
#include <KRunner/RunnerManager>

#include <QAction>
#include <QDBusConnection>
#include <QDBusError>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {


} // namespace

class TestKRunnerClient : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void findsRanksAndOpens();
    void copiesThroughItsAction();
    void seesAChangeAtTheNextQuery();

private:
    QList<Plasma::QueryMatch> query(const QString &text);
    QStringList opened() const;

    QTemporaryDir m_dir;
    PrivateSessionBus m_bus;
    QString m_file;
    FakeKlipper m_klipper;
    std::unique_ptr<Plasma::RunnerManager> m_manager;
};

void TestKRunnerClient::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QString why;
    QVERIFY2(m_bus.start(m_dir.path(), QStringLiteral(SEARCH_PATH), &why), qPrintable(why));
    m_file = PrivateSessionBus::linkFileIn(m_dir.path());
    QVERIFY(writeAll(m_file, anchor() + "\r\n"
                                 "Qt documentation|https://doc.qt.io/\r\n"
                                 "KDE's API docs|https://api.kde.org/\r\n"
                                 "Notes on Qt|https://notes.example/qt\r\n"));
    // Before anything in this process asks for the session bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus.address().toUtf8());
    // KRunner keeps its state (launch counts) in the user's folders.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("config-home"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("data"))));

    QDBusConnection bus = QDBusConnection::sessionBus();
    QVERIFY2(bus.isConnected(), qPrintable(bus.lastError().message()));
    QVERIFY(bus.registerObject(QStringLiteral("/klipper"), &m_klipper, QDBusConnection::ExportAllSlots));
    QVERIFY(bus.registerService(QStringLiteral("org.kde.klipper")));

    // The runner file where the package puts it, found as Plasma finds the
    // D-Bus runners installed.
    const QString share = m_dir.filePath(QStringLiteral("share"));
    QVERIFY(QDir().mkpath(share + QStringLiteral("/krunner/dbusplugins")));
    QVERIFY(QFile::copy(QStringLiteral(RUNNER_FILE), share + QStringLiteral("/krunner/dbusplugins/tolvane.desktop")));
    qputenv("XDG_DATA_DIRS", QFile::encodeName(share) + ":/usr/local/share:/usr/share");
    KPluginMetaData runner;
    for (const KPluginMetaData &found : Plasma::RunnerManager::runnerMetaDataList()) {
        if (found.pluginId() == QLatin1String("tolvane"))
            runner = found;
    }
    QVERIFY2(runner.isValid(), "Plasma's runner manager does not find the installed runner file");
    QCOMPARE(runner.value(QStringLiteral("X-Plasma-API")), QStringLiteral("DBus"));
    m_manager = std::make_unique<Plasma::RunnerManager>();
    m_manager->loadRunner(runner);
    QCOMPARE(m_manager->runners().size(), 1);
}

void TestKRunnerClient::cleanupTestCase()
{
    m_manager.reset();
    m_bus.stop();
}

QList<Plasma::QueryMatch> TestKRunnerClient::query(const QString &text)
{
    QSignalSpy finished(m_manager.get(), &Plasma::RunnerManager::queryFinished);
    m_manager->launchQuery(text);
    if (!finished.wait(15000)) {
        qWarning("the query \"%s\" did not finish", qPrintable(text));
        return {};
    }
    return m_manager->matches();
}

QStringList TestKRunnerClient::opened() const
{
    return PrivateSessionBus::openedIn(m_dir.path());
}

void TestKRunnerClient::findsRanksAndOpens()
{
    const QList<Plasma::QueryMatch> matches = query(QStringLiteral("qt"));
    QStringList texts;
    for (const Plasma::QueryMatch &match : matches)
        texts.append(match.text());
    QCOMPARE(texts, (QStringList{QStringLiteral("Qt documentation"), QStringLiteral("Notes on Qt")}));
    QCOMPARE(matches[0].subtext(), QStringLiteral("https://doc.qt.io/"));
    QCOMPARE(matches[0].urls(), QList<QUrl>{QUrl(QStringLiteral("https://doc.qt.io/"))});
    QVERIFY(matches[0].relevance() > matches[1].relevance());

    m_manager->run(matches[1]);
    QTRY_COMPARE(opened(), QStringList{QStringLiteral("https://notes.example/qt")});
    QVERIFY(m_klipper.received.isEmpty());
}

void TestKRunnerClient::copiesThroughItsAction()
{
    QList<Plasma::QueryMatch> matches = query(QStringLiteral("api"));
    QCOMPARE(matches.size(), 1);
    const QList<QAction *> actions = m_manager->actionsForMatch(matches[0]);
    QCOMPARE(actions.size(), 1);
    QCOMPARE(actions[0]->text(), QStringLiteral("Copy the URL"));
    matches[0].setSelectedAction(actions[0]);
    const QStringList openedBefore = opened();
    m_manager->run(matches[0]);
    QTRY_COMPARE(m_klipper.received, QStringList{QStringLiteral("https://api.kde.org/")});
    QCOMPARE(opened(), openedBefore);
}

void TestKRunnerClient::seesAChangeAtTheNextQuery()
{
    QVERIFY(query(QStringLiteral("neon")).isEmpty());
    QVERIFY(writeAll(m_file, readAll(m_file) + "KDE neon|https://neon.kde.org/\r\n"));
    // Another text: the manager does not ask again for the one it has.
    const QList<Plasma::QueryMatch> matches = query(QStringLiteral("neon kde"));
    QCOMPARE(matches.size(), 1);
    QCOMPARE(matches[0].text(), QStringLiteral("KDE neon"));
}

QTEST_MAIN(TestKRunnerClient)
#include "tst_krunnerclient.moc"
