// The lock every writer of a links file holds: a lock whose process is gone
// is taken over, with what killed writers left beside it; one a live process
// holds or may still be making is never taken, whatever its file says; a
// writer stopped at any step of taking the lock keeps it; and processes
// racing to take over an abandoned lock lose none of the edits they
// confirmed.
#include "linkfile.h"
#include "linkfilelock.h"
#include "linkfilelocksteps.h"
#include "linkfiles.h"
#include "linkstore.h"
#include "lockowner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <functional>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A process that takes the lock as older versions do, with QLockFile, and
// dies holding it.
void leaveAbandonedQLockFile(const QString &lockName)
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

// A process of this version that takes the lock and dies holding it.
void leaveAbandonedLock(const QString &fileName)
{
    const pid_t child = ::fork();
    if (child == 0) {
        LinkFileLock lock(fileName);
        QString reason;
        ::_exit(lock.lock(&reason) ? 0 : 1); // no destructor runs
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    QVERIFY(QFileInfo::exists(LinkFileLock::lockFileName(fileName)));
}

// A process ID no process has.
qint64 deadPid()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

void makeOld(const QString &fileName)
{
    const timeval past[2] = {{::time(nullptr) - 60, 0}, {::time(nullptr) - 60, 0}};
    QCOMPARE(::utimes(QFile::encodeName(fileName).constData(), past), 0);
}

ino_t inodeOf(const QString &fileName)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(fileName).constData(), &status) == 0 ? status.st_ino : 0;
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A forked process that stays until it is killed.
pid_t startSleeper()
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::pause();
        ::_exit(0);
    }
    return child;
}

void stop(pid_t child)
{
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

LinkFileLockStep stepToPause = LinkFileLockStep::Created;

// Stops this process the first time it reaches the step; a test's parent
// sees it stopped and lets it go on with SIGCONT.
void pauseAtStep(LinkFileLockStep step)
{
    if (step != stepToPause)
        return;
    SetLinkFileLockStepHook(nullptr);
    ::raise(SIGSTOP);
}

// Adds `name` at the end of the file and, once told the link is saved,
// writes the name and a newline to `told`; then ends this process.
[[noreturn]] void saveAndTell(const QString &fileName, const std::string &name, int told)
{
    LinkStore store(fileName);
    LinkEntries entries;
    QString error;
    LinkEdit edit;
    edit.kind = LinkEdit::Kind::Insert;
    edit.atEnd = true;
    edit.line = {name, "http://" + name + "/"};
    if (store.load(&entries, &error)) {
        edit.row = int(entries.count());
        if (store.commit({edit}, entries).saved()) {
            const std::string line = name + "\n";
            if (::write(told, line.data(), line.size()) != ssize_t(line.size()))
                ::_exit(1);
        }
    }
    ::_exit(0);
}

// saveAndTell() in a forked process, which calls `hook` at each step of
// taking the lock.
pid_t startSaver(const QString &fileName, const std::string &name, int told, LinkFileLockStepHook hook = nullptr)
{
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        SetLinkFileLockStepHook(hook);
        saveAndTell(fileName, name, told);
    }
    return child;
}

// The names the savers wrote to the pipe, once every writer closed it.
QSet<QByteArray> namesTold(int told)
{
    QByteArray names;
    char buffer[256];
    for (ssize_t n; (n = ::read(told, buffer, sizeof buffer)) > 0;)
        names.append(buffer, n);
    QSet<QByteArray> result;
    for (const QByteArray &name : names.split('\n')) {
        if (!name.isEmpty())
            result.insert(name);
    }
    return result;
}

// Makes what stands at a links file's lock; a process behind it that the
// test must stop goes in `process`.
using LockSetup = std::function<void(const QString &fileName, pid_t *process)>;

void abandonedQLockFile(const QString &fileName, pid_t *)
{
    leaveAbandonedQLockFile(LinkFileLock::lockFileName(fileName));
}

void abandonedLock(const QString &fileName, pid_t *)
{
    leaveAbandonedLock(fileName);
}

// This process's own lock file, one thing in it changed to make it a gone
// process's.
LockSetup ownLockFileChanged(const std::function<void(LockOwner *owner)> &change)
{
    return [change](const QString &fileName, pid_t *) {
        LockOwner owner = LockOwner::self();
        QVERIFY(!owner.bootId.isEmpty() && !owner.started.isEmpty());
        change(&owner);
        QVERIFY(writeAll(LinkFileLock::lockFileName(fileName), owner.contents()));
    };
}

// What a writer saw when it read a dead process's name in the lock a moment
// before another writer took that lock over.
void heldByALiveProcessNamingADeadOne(const QString &fileName, pid_t *process)
{
    const QString lockName = LinkFileLock::lockFileName(fileName);
    leaveAbandonedLock(fileName);
    const QByteArray deadOwner = readAll(lockName);
    int ready[2];
    QCOMPARE(::pipe(ready), 0);
    *process = ::fork();
    if (*process == 0) {
        LinkFileLock lock(fileName, 3000);
        QString reason;
        const char locked = lock.lock(&reason) ? '1' : '0';
        if (::write(ready[1], &locked, 1) != 1)
            ::_exit(1);
        ::pause();
        ::_exit(0);
    }
    char locked = 0;
    QCOMPARE(::read(ready[0], &locked, 1), ssize_t(1));
    ::close(ready[0]);
    ::close(ready[1]);
    QCOMPARE(locked, '1');
    // The same file, its contents back to the dead process's name.
    QFile lockFile(lockName);
    QVERIFY(lockFile.open(QIODevice::WriteOnly));
    QCOMPARE(lockFile.write(deadOwner), deadOwner.size());
}

// QLockFile makes its file, then holds it, then writes it: a maker stopped in
// between (a debugger, a loaded machine) is alive.
void emptyItsMakerStopped(const QString &fileName, pid_t *process)
{
    const QString lockName = LinkFileLock::lockFileName(fileName);
    *process = ::fork();
    if (*process == 0) {
        if (::open(QFile::encodeName(lockName).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666) < 0)
            ::_exit(1);
        ::raise(SIGSTOP);
        ::_exit(0);
    }
    int status = 0;
    QCOMPARE(::waitpid(*process, &status, WUNTRACED), *process);
    QVERIFY(WIFSTOPPED(status));
    makeOld(lockName);
}

void emptyAndOld(const QString &fileName, pid_t *)
{
    const QString lockName = LinkFileLock::lockFileName(fileName);
    QVERIFY(writeAll(lockName, {}));
    makeOld(lockName);
}

void folderAtItsName(const QString &fileName, pid_t *)
{
    QVERIFY(QDir().mkdir(LinkFileLock::lockFileName(fileName)));
}

// An older version's lock file, as QLockFile writes it, made long ago.
void writeOldQLockFile(const QString &fileName, LockOwner owner)
{
    const QString lockName = LinkFileLock::lockFileName(fileName);
    owner.started.clear();
    QVERIFY(writeAll(lockName, owner.contents()));
    makeOld(lockName);
}

void unheldByItsLiveProcess(const QString &fileName, pid_t *process)
{
    LockOwner owner = LockOwner::self();
    *process = startSleeper();
    owner.pid = *process;
    writeOldQLockFile(fileName, owner);
}

void anotherMachines(const QString &fileName, pid_t *)
{
    LockOwner owner = LockOwner::self();
    owner.pid = deadPid();
    owner.host = QStringLiteral("elsewhere.example");
    owner.machineId = "0123456789abcdef0123456789abcdef";
    writeOldQLockFile(fileName, owner);
}

} // namespace

Q_DECLARE_METATYPE(LinkFileLockStep)
Q_DECLARE_METATYPE(LockSetup)

class TestLinkLock : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void abandonedLockIsTakenOverWithLeftovers_data();
    void abandonedLockIsTakenOverWithLeftovers();
    void lockThatMayBeLiveIsNeverTaken_data();
    void lockThatMayBeLiveIsNeverTaken();
    void writerStoppedWhileTakingTheLockKeepsIt_data();
    void writerStoppedWhileTakingTheLockKeepsIt();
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

void TestLinkLock::abandonedLockIsTakenOverWithLeftovers_data()
{
    QTest::addColumn<LockSetup>("left");
    QTest::addColumn<QStringList>("leftovers"); // empty files beside it
    // A second name of the lock file itself, as a writer killed right after
    // it gave its file the lock's name leaves it.
    QTest::addColumn<QStringList>("lockNames");
    const QStringList none;
    const LockSetup beforeBoot = ownLockFileChanged([](LockOwner *owner) {
        owner->bootId = "00000000-0000-0000-0000-000000000000";
    });
    const LockSetup reused = ownLockFileChanged([](LockOwner *owner) { owner->started = "1"; });
    QTest::newRow("an older version's QLockFile, its process died holding it")
        << LockSetup(abandonedQLockFile) << none << none;
    QTest::newRow("this version's, its process died holding it") << LockSetup(abandonedLock) << none << none;
    QTest::newRow("made before the machine restarted, its ID now a live process's") << beforeBoot << none << none;
    QTest::newRow("its ID now a process that started later") << reused << none << none;
    // Older versions' removal locks, left by kills; they once blocked every
    // save for Qt's stale-lock age, 30 seconds.
    QTest::newRow("an older version's empty removal locks left too")
        << LockSetup(abandonedQLockFile)
        << QStringList{QStringLiteral("VdTolvane.dat.lock.rmlock"), QStringLiteral("VdTolvane.dat.lock.rmlock.rmlock")}
        << none;
    // Killed before its lock file took the lock's name, or before its own
    // name went.
    QTest::newRow("lock files of killed writers under their own names")
        << LockSetup(abandonedLock)
        << QStringList{QStringLiteral("VdTolvane.dat.tolvane-lock-Ab12Cd"),
                       QStringLiteral("VdTolvane.dat.tolvane-lock-000000")}
        << QStringList{QStringLiteral("VdTolvane.dat.tolvane-lock-LiNk01")};
}

void TestLinkLock::abandonedLockIsTakenOverWithLeftovers()
{
    QFETCH(LockSetup, left);
    QFETCH(QStringList, leftovers);
    QFETCH(QStringList, lockNames);
    pid_t noProcess = -1;
    left(m_fileName, &noProcess);
    for (const QString &name : std::as_const(leftovers))
        QVERIFY(writeAll(m_dir->filePath(name), {}));
    const QByteArray lockPath = QFile::encodeName(m_lockName);
    for (const QString &name : std::as_const(lockNames))
        QCOMPARE(::link(lockPath.constData(), QFile::encodeName(m_dir->filePath(name)).constData()), 0);

    {
        // Far less than the 30 seconds the removal locks once cost.
        LinkFileLock lock(m_fileName, 1000);
        QString reason;
        QVERIFY2(lock.lock(&reason), qPrintable(reason));
        QCOMPARE(filesIn(m_dir->path()), QStringList({QStringLiteral("VdTolvane.dat"), QStringLiteral("VdTolvane.dat.lock")}));
    }
    QCOMPARE(filesIn(m_dir->path()), QStringList{QStringLiteral("VdTolvane.dat")});
}

void TestLinkLock::lockThatMayBeLiveIsNeverTaken_data()
{
    QTest::addColumn<LockSetup>("lockLeft");
    QTest::addColumn<bool>("namesNoProgram");
    QTest::newRow("held by a live process, its file naming a dead one")
        << LockSetup(heldByALiveProcessNamingADeadOne) << false;
    QTest::newRow("an older version's, empty, its maker stopped before holding it")
        << LockSetup(emptyItsMakerStopped) << true;
    QTest::newRow("empty and old, nobody holding it") << LockSetup(emptyAndOld) << true;
    QTest::newRow("not a file: a folder") << LockSetup(folderAtItsName) << true;
    QTest::newRow("an older version's live process that could not hold it") << LockSetup(unheldByItsLiveProcess)
                                                                            << false;
    QTest::newRow("another machine's, nobody holding it here") << LockSetup(anotherMachines) << false;
}

void TestLinkLock::lockThatMayBeLiveIsNeverTaken()
{
    QFETCH(LockSetup, lockLeft);
    QFETCH(bool, namesNoProgram);
    pid_t process = -1;
    lockLeft(m_fileName, &process);
    if (QTest::currentTestFailed()) {
        if (process > 0)
            stop(process);
        return;
    }
    const ino_t before = inodeOf(m_lockName);

    // Longer than the second after which an empty lock was once taken.
    LinkFileLock lock(m_fileName, 1500);
    QString reason;
    const bool taken = lock.lock(&reason);
    const ino_t after = inodeOf(m_lockName);
    if (process > 0)
        stop(process);

    QVERIFY(!taken);
    QCOMPARE(reason, namesNoProgram
                         ? QStringLiteral("its lock file \"%1\" names no program: another program may still be making "
                                          "it, or was killed while making it (remove the file if no program is saving "
                                          "links)")
                               .arg(m_lockName)
                         : QStringLiteral("another program is still writing it (it holds \"%1\")").arg(m_lockName));
    QCOMPARE(after, before);
}

void TestLinkLock::writerStoppedWhileTakingTheLockKeepsIt_data()
{
    QTest::addColumn<LinkFileLockStep>("step");
    QTest::addColumn<bool>("othersSaveMeanwhile");
    QTest::newRow("its lock file made, not yet held") << LinkFileLockStep::Created << true;
    QTest::newRow("held, not yet written") << LinkFileLockStep::Held << true;
    QTest::newRow("written, not yet under the lock's name") << LinkFileLockStep::Written << true;
    QTest::newRow("under the lock's name, not yet saving") << LinkFileLockStep::Published << false;
}

void TestLinkLock::writerStoppedWhileTakingTheLockKeepsIt()
{
    QFETCH(LinkFileLockStep, step);
    QFETCH(bool, othersSaveMeanwhile);
    // One writer stopped at a step of taking the lock, for longer than a
    // second, while another saves: a writer that holds the lock keeps it, one
    // that does not yet hold it takes it after the other. Both edits they
    // were told were saved must be in the file.
    int told[2];
    QCOMPARE(::pipe(told), 0);
    stepToPause = step;
    const pid_t stopped = startSaver(m_fileName, "first", told[1], pauseAtStep);
    int status = 0;
    QCOMPARE(::waitpid(stopped, &status, WUNTRACED), stopped);
    QVERIFY(WIFSTOPPED(status));
    const pid_t other = startSaver(m_fileName, "second", told[1]);
    ::close(told[1]);

    bool otherDoneWhileStopped = false;
    if (othersSaveMeanwhile) {
        otherDoneWhileStopped = ::waitpid(other, nullptr, 0) == other;
    } else {
        QTest::qSleep(1500);
        otherDoneWhileStopped = ::waitpid(other, nullptr, WNOHANG) == other;
    }
    const bool stillStopped = ::waitpid(stopped, &status, WNOHANG) == 0;
    ::kill(stopped, SIGCONT);
    ::waitpid(stopped, nullptr, 0);
    ::waitpid(other, nullptr, 0);
    const QSet<QByteArray> confirmed = namesTold(told[0]);
    ::close(told[0]);

    QVERIFY(stillStopped);
    QCOMPARE(otherDoneWhileStopped, othersSaveMeanwhile);
    QCOMPARE(confirmed, QSet<QByteArray>({"first", "second"}));
    const QByteArray file = readAll(m_fileName);
    QCOMPARE(file.count("first|http://first/\r\n"), qsizetype(1));
    QCOMPARE(file.count("second|http://second/\r\n"), qsizetype(1));
    QCOMPARE(filesIn(m_dir->path()), QStringList{QStringLiteral("VdTolvane.dat")});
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
        if (round % 2 == 0)
            leaveAbandonedQLockFile(m_lockName);
        else
            leaveAbandonedLock(m_fileName);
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
                saveAndTell(m_fileName, "r" + std::to_string(round) + "p" + std::to_string(racer), told[1]);
            }
            racers.append(child);
        }
        ::close(start[0]);
        ::close(told[1]);
        ::close(start[1]); // all start at once
        for (const pid_t child : std::as_const(racers))
            ::waitpid(child, nullptr, 0);
        confirmed += namesTold(told[0]);
        ::close(told[0]);
    }

    QVERIFY(!confirmed.isEmpty());
    const QByteArray file = readAll(m_fileName);
    for (const QByteArray &name : std::as_const(confirmed))
        QCOMPARE(file.count(name + "|http://" + name + "/\r\n"), qsizetype(1));
    QCOMPARE(file.count("\r\n"), qsizetype(confirmed.size() + 1));
}

QTEST_GUILESS_MAIN(TestLinkLock)
#include "tst_linklock.moc"
