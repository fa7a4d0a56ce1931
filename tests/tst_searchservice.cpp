// tolvane-search on a session bus of the test's own, started by the bus
// when first asked, as the desktop starts it: the calls KRunner and GNOME
// Shell make, on a real links file, with a stand-in desktop opener.
#include "fakeklipper.h"
#include "linkfiles.h"
#include "privatesessionbus.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct RemoteMatch
{
    QString id;
    QString text;
    QString iconName;
    int type = 0;
    double relevance = 0;
    QVariantMap properties;
};

const QDBusArgument &operator>>(const QDBusArgument &argument, RemoteMatch &match)
{
    argument.beginStructure();
    argument >> match.id >> match.text >> match.iconName >> match.type >> match.relevance >> match.properties;
    argument.endStructure();
    return argument;
}

const QString Service = QStringLiteral("org.tolvane.Search");

} // namespace

class TestSearchService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void krunnerMatchesTheBestFirst();
    void ranksTheShownText_data();
    void ranksTheShownText();
    void copyActionHandsTheUrlToTheClipboard();
    void aChangeByAnotherClientIsSeenAtTheNextQuery();
    void runOpensOnlyALinkOfTheList();
    void gnomeShellFindsDescribesAndActivates();
    void endsWhenIdle();

private:
    QList<RemoteMatch> match(const QString &query);
    QDBusMessage callRunner(const QString &method, const QVariantList &arguments);
    bool isRunning() const;
    QStringList opened() const;

    QTemporaryDir m_dir;
    PrivateSessionBus m_bus;
    QString m_file;
    std::unique_ptr<QDBusConnection> m_connection;
};

void TestSearchService::initTestCase()
{
    qDBusRegisterMetaType<QList<QVariantMap>>();
}

void TestSearchService::init()
{
    QVERIFY(m_dir.isValid());
    QString why;
    QVERIFY2(m_bus.start(m_dir.path(), QStringLiteral(SEARCH_PATH " --idle-seconds 2"), &why), qPrintable(why));
    m_file = PrivateSessionBus::linkFileIn(m_dir.path());
    QVERIFY(writeAll(m_file, anchor() + "\r\n"
                                 "Qt documentation|https://doc.qt.io/\r\n"
                                 "KDE's API docs|https://api.kde.org/\r\n"
                                 "Notes on Qt|https://notes.example/qt\r\n"
                                 "|https://qt.example/bare\r\n"));
    const QString address = m_bus.address();
    m_connection = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, QStringLiteral("test")));
    QVERIFY2(m_connection->isConnected(), qPrintable(m_connection->lastError().message()));
}

void TestSearchService::cleanup()
{
    m_connection.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("test"));
    m_bus.stop();
    QFile::remove(m_dir.filePath(QStringLiteral("opened.log")));
}

QList<RemoteMatch> TestSearchService::match(const QString &query)
{
    // Called and read as KRunner does, without introspection: Qt leaks
    // what it makes of the a(sssida{sv}) and a(sss) it cannot map.
    const QDBusMessage reply = callRunner(QStringLiteral("Match"), {query});
    QList<RemoteMatch> matches;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != QLatin1String("a(sssida{sv})")) {
        qWarning("Match failed: %s %s", qPrintable(reply.errorMessage()), qPrintable(reply.signature()));
        return matches;
    }
    const QDBusArgument array = reply.arguments().first().value<QDBusArgument>();
    array.beginArray();
    while (!array.atEnd()) {
        RemoteMatch match;
        array >> match;
        matches.append(match);
    }
    array.endArray();
    return matches;
}

QDBusMessage TestSearchService::callRunner(const QString &method, const QVariantList &arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(Service, QStringLiteral("/runner"),
                                                       QStringLiteral("org.kde.krunner1"), method);
    call.setArguments(arguments);
    return m_connection->call(call);
}

// Asked of the bus itself: Qt's QDBusConnection::interface() outlives the
// test's connection.
bool TestSearchService::isRunning() const
{
    QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                      QStringLiteral("/org/freedesktop/DBus"),
                                                      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    ask << Service;
    const QDBusReply<bool> reply = m_connection->call(ask);
    return reply.isValid() && reply.value();
}

QStringList TestSearchService::opened() const
{
    return PrivateSessionBus::openedIn(m_dir.path());
}

void TestSearchService::krunnerMatchesTheBestFirst()
{
    // The bus starts the service for the first question.
    QVERIFY(!isRunning());
    const QList<RemoteMatch> matches = match(QStringLiteral("qt"));
    QCOMPARE(matches.size(), 3);
    // At the start of the description, then at a word's start, then in the URL only.
    QCOMPARE(matches[0].text, QStringLiteral("Qt documentation"));
    QCOMPARE(matches[0].properties.value(QStringLiteral("subtext")).toString(), QStringLiteral("https://doc.qt.io/"));
    QCOMPARE(matches[0].id, QStringLiteral("https://doc.qt.io/"));
    QCOMPARE(matches[1].text, QStringLiteral("Notes on Qt"));
    QCOMPARE(matches[2].text, QStringLiteral("https://qt.example/bare"));
    QVERIFY(matches[0].relevance > matches[1].relevance && matches[1].relevance > matches[2].relevance);
    // Every word must match.
    QCOMPARE(match(QStringLiteral("QT doc")).size(), 1);
    QVERIFY(match(QStringLiteral("nothing like it")).isEmpty());
    QVERIFY(match(QString()).isEmpty());

    QCOMPARE(callRunner(QStringLiteral("Actions"), {}).type(), QDBusMessage::ReplyMessage);
}

void TestSearchService::ranksTheShownText_data()
{
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("expected");

    // Each file lists its links worst first, so that the list's own order
    // cannot pass for the ranking; among equals (a word in the URL only,
    // or a link without a description) the list's order holds.
    QTest::newRow("ascii") << QByteArray("Steeped|https://s.example/tea\r\n|https://tea.example/\r\n"
                                         "Green tea|https://g.example/\r\nTea first|https://f.example/\r\n")
                           << QStringLiteral("tea")
                           << QStringList{QStringLiteral("Tea first"), QStringLiteral("Green tea"),
                                          QStringLiteral("Steeped"), QStringLiteral("https://tea.example/")};
    // A letter outside ASCII before the word is inside a word; a guillemet is not.
    QTest::newRow("utf-8") << QByteArray("Caf\xc3\xa9" "tea|https://c.example/\r\n\xc2\xabTea\xc2\xbb|https://q.example/\r\n"
                                         "T\xc3\xa9" "a|https://u.example/\r\n")
                           << QString::fromUtf8("t\xc3\xa9" "a") << QStringList{QString::fromUtf8("T\xc3\xa9" "a")};
    QTest::newRow("utf-8, ascii word") << QByteArray("Caf\xc3\xa9" "tea|https://c.example/\r\n\xc2\xabTea\xc2\xbb|https://q.example/\r\n")
                                       << QStringLiteral("tea")
                                       << QStringList{QString::fromUtf8("\xc2\xabTea\xc2\xbb"),
                                                      QString::fromUtf8("Caf\xc3\xa9" "tea")};
    QTest::newRow("windows-1252") << QByteArray("Caf\xe9" "tea|https://c.example/\r\n\xabTea\xbb|https://q.example/\r\n")
                                  << QStringLiteral("tea")
                                  << QStringList{QString::fromUtf8("\xc2\xabTea\xc2\xbb"),
                                                 QString::fromUtf8("Caf\xc3\xa9" "tea")};
}

void TestSearchService::ranksTheShownText()
{
    QFETCH(QByteArray, lines);
    QFETCH(QString, query);
    QFETCH(QStringList, expected);
    QVERIFY(writeAll(m_file, anchor() + "\r\n" + lines));
    QStringList texts;
    for (const RemoteMatch &found : match(query))
        texts.append(found.text);
    QCOMPARE(texts, expected);
}

void TestSearchService::copyActionHandsTheUrlToTheClipboard()
{
    FakeKlipper klipper;
    QVERIFY(m_connection->registerObject(QStringLiteral("/klipper"), &klipper, QDBusConnection::ExportAllSlots));
    QVERIFY(m_connection->registerService(QStringLiteral("org.kde.klipper")));

    const QDBusMessage actions = callRunner(QStringLiteral("Actions"), {});
    QCOMPARE(actions.signature(), QStringLiteral("a(sss)"));
    const QDBusArgument array = actions.arguments().first().value<QDBusArgument>();
    QStringList actionIds;
    array.beginArray();
    while (!array.atEnd()) {
        QString id, text, icon;
        array.beginStructure();
        array >> id >> text >> icon;
        array.endStructure();
        actionIds.append(id);
    }
    array.endArray();
    QCOMPARE(actionIds, QStringList{QStringLiteral("copy")});

    const QList<RemoteMatch> matches = match(QStringLiteral("api"));
    QCOMPARE(matches.size(), 1);
    // Asked without waiting: the service's question to the clipboard comes
    // back to this process, which must be free to answer it.
    const auto run = [this](const QString &id, const QString &action) {
        QDBusMessage call = QDBusMessage::createMethodCall(Service, QStringLiteral("/runner"),
                                                           QStringLiteral("org.kde.krunner1"), QStringLiteral("Run"));
        call << id << action;
        m_connection->asyncCall(call);
    };
    run(matches[0].id, QStringLiteral("copy"));
    QTRY_COMPARE(klipper.received, QStringList{QStringLiteral("https://api.kde.org/")});
    // Nothing opened; and only the list's URLs are copied, only by the known action.
    run(QStringLiteral("https://attacker.example/"), QStringLiteral("copy"));
    run(matches[0].id, QStringLiteral("delete-everything"));
    QCOMPARE(match(QStringLiteral("api")).size(), 1);
    QTest::qWait(300);
    QCOMPARE(klipper.received, QStringList{QStringLiteral("https://api.kde.org/")});
    QVERIFY(opened().isEmpty());
    m_connection->unregisterService(QStringLiteral("org.kde.klipper"));
    m_connection->unregisterObject(QStringLiteral("/klipper"));
}

void TestSearchService::aChangeByAnotherClientIsSeenAtTheNextQuery()
{
    QCOMPARE(match(QStringLiteral("kde")).size(), 1);
    QVERIFY(writeAll(m_file, readAll(m_file) + "KDE neon|https://neon.kde.org/\r\n"));
    QCOMPARE(match(QStringLiteral("kde")).size(), 2);
}

void TestSearchService::runOpensOnlyALinkOfTheList()
{
    const QList<RemoteMatch> matches = match(QStringLiteral("api"));
    QCOMPARE(matches.size(), 1);
    QCOMPARE(callRunner(QStringLiteral("Run"), {matches[0].id, QString()}).type(), QDBusMessage::ReplyMessage);
    QTRY_COMPARE(opened(), QStringList{QStringLiteral("https://api.kde.org/")});
    // A caller that names anything else opens nothing.
    QCOMPARE(callRunner(QStringLiteral("Run"), {QStringLiteral("file:///etc/passwd"), QString()}).type(),
             QDBusMessage::ReplyMessage);
    QTest::qWait(300);
    QCOMPARE(opened(), QStringList{QStringLiteral("https://api.kde.org/")});
}

void TestSearchService::gnomeShellFindsDescribesAndActivates()
{
    QDBusInterface provider(Service, QStringLiteral("/org/tolvane/Search/SearchProvider"),
                            QStringLiteral("org.gnome.Shell.SearchProvider2"), *m_connection);
    const QDBusReply<QStringList> initial = provider.call(QStringLiteral("GetInitialResultSet"), QStringList{QStringLiteral("qt")});
    QVERIFY2(initial.isValid(), qPrintable(initial.error().message()));
    QCOMPARE(initial.value().size(), 3);
    const QDBusReply<QStringList> narrower = provider.call(QStringLiteral("GetSubsearchResultSet"), initial.value(),
                                                           QStringList{QStringLiteral("qt"), QStringLiteral("notes")});
    QCOMPARE(narrower.value(), QStringList{QStringLiteral("https://notes.example/qt")});
    const QDBusReply<QList<QVariantMap>> metas = provider.call(QStringLiteral("GetResultMetas"), initial.value());
    QVERIFY2(metas.isValid(), qPrintable(metas.error().message()));
    QCOMPARE(metas.value().size(), 3);
    QCOMPARE(metas.value()[0].value(QStringLiteral("name")).toString(), QStringLiteral("Qt documentation"));
    QCOMPARE(metas.value()[0].value(QStringLiteral("description")).toString(), QStringLiteral("https://doc.qt.io/"));
    QCOMPARE(metas.value()[2].value(QStringLiteral("name")).toString(), QStringLiteral("https://qt.example/bare"));
    QCOMPARE(provider.call(QStringLiteral("ActivateResult"), initial.value()[1], QStringList{QStringLiteral("qt")}, 0u).type(),
             QDBusMessage::ReplyMessage);
    QTRY_COMPARE(opened(), QStringList{QStringLiteral("https://notes.example/qt")});
}

void TestSearchService::endsWhenIdle()
{
    QCOMPARE(match(QStringLiteral("qt")).size(), 3);
    QVERIFY(isRunning());
    // Started with --idle-seconds 2 here; a minute on a desktop.
    QTRY_VERIFY_WITH_TIMEOUT(!isRunning(), 10000);
    // And started again by the next question.
    QCOMPARE(match(QStringLiteral("qt")).size(), 3);
}

QTEST_GUILESS_MAIN(TestSearchService)
#include "tst_searchservice.moc"
