// The lock every writer of a links file holds: a lock whose process is gone
// is taken over, one a live process holds never is, and processes racing to
// take over an abandoned lock lose none of the edits they confirmed.
#include "linkfile.h"
#include "linkfilelock.h"
#include "linkfiles.h"
#include "linkstore.h"

#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A process that takes the lock and dies holding it.
void leaveAbandonedLock(const QString &lockName)
{
    const pid_t child = ::fork();
    if (child == 0) {
        QLockFile lock(lockName);
        ::_exit(lock.tryLock(0) ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    QVERIFY(QFileInfo::exists(lockName));
}

void makeOld(const QString &fileName)
{
    const timeval past[2] = {{::time(nullptr) - 60, 0}, {::time(nullptr) - 60, 0}};
    QCOMPARE(::utimes(QFile::encodeName(fileName).constData(), past), 0);
}

ino_t inodeOf(const QString &fileName)
{
    struct stat status {};
    return ::stat(QFile::encodeName(fileName).constData(), &status) == 0 ? status.st_ino : 0;
}

} // namespace

class TestLinkLock : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void abandonedLockIsTakenOver_data();
    void abandonedLockIsTakenOver();
    void heldLockIsNeverTakenWhateverItSays();
    void racersForAnAbandonedLockKeepEveryConfirmedEdit();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_fileName;
    QString m_lockName;
};

void TestLinkLock::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_fileName = m_dir->filePath(QStringLiteral("VdTolvane.dat"));
    m_lockName = LinkFileLock::lockFileName(m_fileName);
    QVERIFY(writeAll(m_fileName, anchor() + "\r\n"));
}

void TestLinkLock::abandonedLockIsTakenOver_data()
{
    QTest::addColumn<QString>("left");
    QTest::newRow("its process died holding it") << QStringLiteral("dead");
    QTest::newRow("killed before it wrote its name: empty") << QStringLiteral("empty");
    QTest::newRow("killed while removing a stale lock: removal lock left too") << QStringLiteral("removal");
}

void TestLinkLock::abandonedLockIsTakenOver()
{
    QFETCH(QString, left);
    if (left == QLatin1String("empty")) {
        QVERIFY(writeAll(m_lockName, {}));
        makeOld(m_lockName);
    } else {
        leaveAbandonedLock(m_lockName);
    }
    if (left == QLatin1String("removal")) {
        QVERIFY(writeAll(m_lockName + QStringLiteral(".rmlock"), {}));
        makeOld(m_lockName + QStringLiteral(".rmlock"));
    }

    LinkFileLock lock(m_fileName, 3000);
    QString reason;
    QVERIFY2(lock.lock(&reason), qPrintable(reason));
}

void TestLinkLock::heldLockIsNeverTakenWhateverItSays()
{
    // What a writer sees when it read a dead process's name in the lock a
    // moment before another writer took that lock over: the name says
    // abandoned, yet a live process holds it. Taking it then made two
    // writers, and one confirmed edit was lost.
    leaveAbandonedLock(m_lockName);
    const QByteArray deadOwner = readAll(m_lockName);

    int ready[2];
    QCOMPARE(::pipe(ready), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        LinkFileLock lock(m_fileName, 3000);
        QString reason;
        const char locked = lock.lock(&reason) ? '1' : '0';
        if (::write(ready[1], &locked, 1) != 1)
            ::_exit(1);
        ::sleep(30);
        ::_exit(0);
    }
    char locked = 0;
    QCOMPARE(::read(ready[0], &locked, 1), ssize_t(1));
    ::close(ready[0]);
    ::close(ready[1]);
    QCOMPARE(locked, '1');
    const ino_t held = inodeOf(m_lockName);
    // The same file, its contents back to the dead process's name.
    QFile lockFile(m_lockName);
    QVERIFY(lockFile.open(QIODevice::WriteOnly));
    QCOMPARE(lockFile.write(deadOwner), deadOwner.size());
    lockFile.close();

    LinkFileLock lock(m_fileName, 1000);
    QString reason;
    const bool taken = lock.lock(&reason);
    const ino_t after = inodeOf(m_lockName);
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);

    QVERIFY(!taken);
    QCOMPARE(reason, QStringLiteral("another program is still writing it (it holds \"%1\")").arg(m_lockName));
    QCOMPARE(after, held);
}

void TestLinkLock::racersForAnAbandonedLockKeepEveryConfirmedEdit()
{
    // Rounds of processes let loose at once on a lock whose owner died, each
    // saving one new link; every link a process was told was saved must be
    // in the file, once.
    constexpr int Rounds = 12;
    constexpr int Racers = 5;
    QSet<QByteArray> confirmed;
    for (int round = 0; round < Rounds; ++round) {
        leaveAbandonedLock(m_lockName);
        int start[2];
        int told[2];
        QCOMPARE(::pipe(start), 0);
        QCOMPARE(::pipe(told), 0);
        QList<pid_t> racers;
        for (int racer = 0; racer < Racers; ++racer) {
            const pid_t child = ::fork();
            if (child == 0) {
                ::close(start[1]);
                char go = 0;
                if (::read(start[0], &go, 1) != 0)
                    ::_exit(1);
                const std::string name = "r" + std::to_string(round) + "p" + std::to_string(racer);
                LinkStore store(m_fileName);
                LinkEntries entries;
                QString error;
                LinkCommit result;
                LinkEdit edit;
                edit.kind = LinkEdit::Kind::Insert;
                edit.atEnd = true;
                edit.line = {name, "http://" + name + "/"};
                if (store.load(&entries, &error)) {
                    edit.row = int(entries.count());
                    if (store.commit({edit}, entries, &result, &error) && result.applied) {
                        const std::string line = name + "\n";
                        if (::write(told[1], line.data(), line.size()) != ssize_t(line.size()))
                            ::_exit(1);
                    }
                }
                ::_exit(0);
            }
            racers.append(child);
        }
        ::close(start[0]);
        ::close(told[1]);
        ::close(start[1]); // all start at once
        for (const pid_t child : std::as_const(racers))
            ::waitpid(child, nullptr, 0);
        QByteArray names;
        char buffer[256];
        for (ssize_t n; (n = ::read(told[0], buffer, sizeof buffer)) > 0;)
            names.append(buffer, n);
        ::close(told[0]);
        for (const QByteArray &name : names.split('\n')) {
            if (!name.isEmpty())
                confirmed.insert(name);
        }
    }

    QVERIFY(!confirmed.isEmpty());
    const QByteArray file = readAll(m_fileName);
    for (const QByteArray &name : std::as_const(confirmed))
        QCOMPARE(file.count(name + "|http://" + name + "/\r\n"), qsizetype(1));
    QCOMPARE(file.count("\r\n"), qsizetype(confirmed.size() + 1));
}

QTEST_GUILESS_MAIN(TestLinkLock)
#include "tst_linklock.moc"
