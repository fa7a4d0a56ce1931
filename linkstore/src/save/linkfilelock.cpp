#include "linkfilelock.h"

#include "atomiclinewriter.h"
#include "filedescriptor.h"
#include "linkfilelocksteps.h"
#include "lockowner.h"
#include "ownfilesbeside.h"
#include "safefileread.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int LockPollMs = 100;
// A lock file is made as "VdTolvane.dat" + this + six letters or digits,
// and takes the lock's name once it is whole: a name of our own, so that
// what a killed writer left can be told from anyone else's files.
constexpr char CandidateInfix[] = ".tolvane-lock-";
// A lock file is a few short lines; anything longer names no process.
constexpr qsizetype MaxLockSize = 4096;

LinkFileLockStepHook stepHook = nullptr;

void reached(LinkFileLockStep step)
{
    if (stepHook)
        stepHook(step);
}

QString errnoText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// Whether `path` names the regular file open as `fd`.
bool namesFile(const QByteArray &path, int fd)
{
    struct stat held {};
    struct stat named {};
    return ::fstat(fd, &held) == 0 && ::lstat(path.constData(), &named) == 0 && S_ISREG(held.st_mode)
           && held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

nlink_t linkCount(int fd)
{
    struct stat status {};
    return ::fstat(fd, &status) == 0 ? status.st_nlink : 0;
}

int writeAll(int fd, const QByteArray &bytes)
{
    for (qsizetype written = 0; written < bytes.size();) {
        const ssize_t count = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return count < 0 ? errno : EIO;
        written += count;
    }
    return 0;
}

// Opens a lock file another process made, to look at it under its flock:
// for writing where it may, as a network file system takes a flock only on
// a file open for writing.
int openToInspect(const QByteArray &path)
{
    constexpr int Flags = O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
    const int fd = ::open(path.constData(), O_RDWR | Flags);
    if (fd >= 0 || (errno != EACCES && errno != EROFS))
        return fd;
    return ::open(path.constData(), O_RDONLY | Flags);
}

enum class Found { Removed, Vanished, Held, Unowned };

// Removes the lock file `path` when it is abandoned now: nobody holds its
// flock, which its owner holds from before the file has that name until
// after the name is gone, and the process it names is gone too. Holding
// that flock while it looks and removes, and checking that the name is
// still that file, it cannot remove a lock another process has just made.
Found removeIfAbandoned(const QByteArray &path)
{
    struct stat named {};
    if (::lstat(path.constData(), &named) != 0)
        return errno == ENOENT ? Found::Vanished : Found::Held;
    if (!S_ISREG(named.st_mode))
        return Found::Unowned;
    const FileDescriptor file(openToInspect(path));
    if (file.get() < 0)
        return errno == ENOENT ? Found::Vanished : Found::Held;
    if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0)
        return Found::Held;
    if (!namesFile(path, file.get()))
        return Found::Vanished;
    // An empty file is what an older version's QLockFile shows between
    // making its file and holding it: its maker may be alive, only stopped.
    QByteArray contents(MaxLockSize + 1, Qt::Uninitialized);
    const ssize_t count = ::pread(file.get(), contents.data(), size_t(contents.size()), 0);
    LockOwner owner;
    if (count <= 0 || count > MaxLockSize || !LockOwner::parse(contents.left(count), &owner))
        return Found::Unowned;
    if (!owner.isGone())
        return Found::Held;
    return ::unlink(path.constData()) == 0 ? Found::Removed : Found::Held;
}

// Removes what killed writers left beside the file: lock files of ours that
// never took the lock's name, or kept their own name too, and the removal
// locks of older versions. A live process holds the flock of any such file
// it still needs; one it made but does not hold yet, it makes again.
void removeLeftovers(const QString &target)
{
    const QString removal = QFileInfo(target).fileName() + QStringLiteral(".lock.rmlock");
    const QStringList olderVersions{removal, removal + QStringLiteral(".rmlock")};
    for (const QByteArray &path : OwnFilesBeside(target, QLatin1String(CandidateInfix), olderVersions)) {
        const FileDescriptor file(openToInspect(path));
        if (file.get() >= 0 && ::flock(file.get(), LOCK_EX | LOCK_NB) == 0 && namesFile(path, file.get()))
            ::unlink(path.constData());
    }
}

enum class Publish { Done, Taken, Removed, Failed };

// This process's lock file under a name of its own, made whole (its owner
// written and synced, its flock held) before it takes the lock's name.
class Candidate
{
public:
    Candidate() = default;
    ~Candidate() { discard(); }
    Candidate(const Candidate &) = delete;
    Candidate &operator=(const Candidate &) = delete;

    bool isMade() const { return m_fd >= 0; }

    // 0, or the errno that stopped it.
    int make(const QByteArray &stem, const QByteArray &owner)
    {
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QByteArray path = stem + RandomNameLetters();
            // 0666 less the umask, as QLockFile makes its file: other users
            // of a shared folder can see who holds the lock.
            const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0 && errno == EEXIST)
                continue;
            if (fd < 0)
                return errno;
            m_path = path;
            m_fd = fd;
            reached(LinkFileLockStep::Created);
            // The holder of the lock removes such a file it finds unheld, as
            // a killed writer's; it may hold it a moment to look.
            if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
                const int error = errno;
                discard();
                if (error == EWOULDBLOCK)
                    continue;
                return error;
            }
            reached(LinkFileLockStep::Held);
            if (const int error = writeAll(fd, owner)) {
                discard();
                return error;
            }
            // On disk before it has the lock's name: a lock a crash left
            // empty would name nobody, and nobody would ever take it.
            ::fdatasync(fd);
            reached(LinkFileLockStep::Written);
            return 0;
        }
        return EEXIST;
    }

    // Gives the file the lock's name unless a file has it. *error is set
    // when Failed.
    Publish publish(const QByteArray &lockPath, int *error)
    {
        // link(2) fails when the name exists. Over NFS a link that worked
        // may still be answered with an error (a request sent twice): the
        // file's link count tells.
        const bool linked = ::link(m_path.constData(), lockPath.constData()) == 0;
        int failure = errno;
        if (linked || linkCount(m_fd) == 2) {
            ::unlink(m_path.constData());
            m_path.clear();
            return Publish::Done;
        }
        if (failure == EPERM || failure == EOPNOTSUPP || failure == ENOSYS) {
            // A file system without hard links (FAT): a rename that never
            // replaces does the same.
            if (::renameat2(AT_FDCWD, m_path.constData(), AT_FDCWD, lockPath.constData(), RENAME_NOREPLACE) == 0) {
                m_path.clear();
                return Publish::Done;
            }
            failure = errno;
        }
        if (failure == EEXIST)
            return Publish::Taken;
        if (failure == ENOENT && linkCount(m_fd) == 0) {
            // Removed by the lock's holder before this one held it.
            discard();
            return Publish::Removed;
        }
        *error = failure;
        return Publish::Failed;
    }

    // The lock file's descriptor, now the caller's.
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        m_path.clear();
        return fd;
    }

    void discard()
    {
        if (m_fd < 0)
            return;
        if (!m_path.isEmpty() && namesFile(m_path, m_fd))
            ::unlink(m_path.constData());
        ::close(m_fd);
        m_fd = -1;
        m_path.clear();
    }

private:
    QByteArray m_path; // while it has a name of its own
    int m_fd = -1;
};

} // namespace

void SetLinkFileLockStepHook(LinkFileLockStepHook hook)
{
    stepHook = hook;
}

LinkFileLock::LinkFileLock(const QString &fileName, int waitMs)
    : m_target(WrittenFileOf(fileName))
    , m_lockName(m_target + QStringLiteral(".lock"))
    , m_waitMs(waitMs)
{
}

LinkFileLock::~LinkFileLock()
{
    if (m_fd < 0)
        return;
    // The name goes first, then the flock: one who opened the file meanwhile
    // finds, once it holds the flock, that the name is no longer that file.
    const QByteArray path = QFile::encodeName(m_lockName);
    if (namesFile(path, m_fd))
        ::unlink(path.constData());
    ::close(m_fd);
}

QString LinkFileLock::lockFileName(const QString &fileName)
{
    return WrittenFileOf(fileName) + QStringLiteral(".lock");
}

bool LinkFileLock::lock(QString *reason)
{
    const QByteArray lockPath = QFile::encodeName(m_lockName);
    const QByteArray stem = QFile::encodeName(m_target) + CandidateInfix;
    const QByteArray owner = LockOwner::self().contents();
    const QString lockName = QDir::toNativeSeparators(m_lockName);
    const auto creationFailure = [&](int error) {
        const QString refusal = FolderRefusal(QFileInfo(m_target).absolutePath(), error);
        return refusal.isEmpty()
            ? QCoreApplication::translate("LinkStore", "could not create the lock file \"%1\" (%2)")
                  .arg(lockName, errnoText(error))
            : refusal;
    };

    QElapsedTimer waited;
    waited.start();
    Candidate candidate;
    Found found = Found::Held;
    for (;;) {
        int error = 0;
        if (!candidate.isMade() && (error = candidate.make(stem, owner)) != 0) {
            *reason = creationFailure(error);
            return false;
        }
        switch (candidate.publish(lockPath, &error)) {
        case Publish::Done:
            m_fd = candidate.release();
            reached(LinkFileLockStep::Published);
            removeLeftovers(m_target);
            return true;
        case Publish::Failed:
            *reason = creationFailure(error);
            return false;
        case Publish::Removed:
            found = Found::Vanished;
            break;
        case Publish::Taken:
            found = removeIfAbandoned(lockPath);
            break;
        }
        if (waited.elapsed() >= m_waitMs)
            break;
        if (found != Found::Removed && found != Found::Vanished)
            QThread::msleep(LockPollMs);
    }
    *reason = found == Found::Unowned
        ? QCoreApplication::translate("LinkStore",
                                      "its lock file \"%1\" names no program: another program may still be making it, "
                                      "or was killed while making it (remove the file if no program is saving links)")
              .arg(lockName)
        : QCoreApplication::translate("LinkStore", "another program is still writing it (it holds \"%1\")")
              .arg(lockName);
    return false;
}
