#include "linkfilelock.h"

#include "filedescriptor.h"
#include "safefileread.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSysInfo>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int LockPollMs = 100;
// A lock file is written the moment it is made; one still empty after this
// was left by a process killed in between.
constexpr qint64 UnwrittenLockMs = 1000;

QString errnoText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

bool isDeadProcessHere(qint64 pid, const QString &host)
{
    return pid > 0 && (host.isEmpty() || host == QSysInfo::machineHostName()) && ::kill(pid_t(pid), 0) != 0
           && errno == ESRCH;
}

// Removes the lock file `lockName` when it is abandoned now. QLockFile
// holds a native lock (flock) on its file from the moment it makes it until
// it lets go, so a file nobody holds has no live owner. Holding that lock
// ourselves while we look and remove, and checking that the name is still
// that file, no other process can have taken it meanwhile; removers also
// queue on a lock of their own, as QLockFile's own removal does, so that
// they never remove each other's new lock.
void removeIfAbandoned(const QString &lockName, int depth = 0)
{
    QLockFile removal(lockName + QStringLiteral(".rmlock"));
    removal.setStaleLockTime(0);
    if (!removal.tryLock(0)) {
        // A remover killed with its own lock held blocks every later one.
        if (depth == 0 && removal.error() == QLockFile::LockFailedError)
            removeIfAbandoned(lockName + QStringLiteral(".rmlock"), depth + 1);
        return;
    }
    const QByteArray path = QFile::encodeName(lockName);
    const FileDescriptor file(::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (file.get() < 0 || ::flock(file.get(), LOCK_EX | LOCK_NB) != 0)
        return;
    struct stat held {};
    struct stat named {};
    if (::fstat(file.get(), &held) != 0 || ::lstat(path.constData(), &named) != 0 || held.st_ino != named.st_ino
        || held.st_dev != named.st_dev || !S_ISREG(held.st_mode))
        return;
    // Nobody holds it; the process it names must be gone too, or, for a
    // file never written, enough time must have passed.
    qint64 pid = 0;
    QString host;
    QString application;
    const bool hasOwner = QLockFile(lockName).getLockInfo(&pid, &host, &application);
    const qint64 ageMs = QFileInfo(lockName).lastModified().msecsTo(QDateTime::currentDateTime());
    const bool abandoned = hasOwner ? isDeadProcessHere(pid, host) : (held.st_size == 0 && ageMs > UnwrittenLockMs);
    if (abandoned)
        ::unlink(path.constData());
}

// QLockFile does not say why it could not write its file; doing what it
// does, once, finds the reason (a full disk, a quota).
QString whyLockFileFails(const QString &lockName)
{
    const QByteArray path = QFile::encodeName(lockName + QStringLiteral(".probe"));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return errnoText(errno);
    QString reason = QStringLiteral("unknown error");
    const QByteArray content(256, 'x');
    for (qsizetype written = 0; written < content.size();) {
        const ssize_t n = ::write(fd, content.constData() + written, size_t(content.size() - written));
        if (n <= 0) {
            reason = errnoText(errno);
            break;
        }
        written += n;
    }
    if (::fsync(fd) != 0)
        reason = errnoText(errno);
    ::close(fd);
    ::unlink(path.constData());
    return reason;
}

} // namespace

LinkFileLock::LinkFileLock(const QString &fileName, int waitMs)
    : m_lockName(lockFileName(fileName))
    , m_waitMs(waitMs)
    , m_file(m_lockName)
{
    // Never taken from a live holder, however long it holds it: a save
    // that waits and fails says so, two writers at once lose a change.
    m_file.setStaleLockTime(0);
}

QString LinkFileLock::lockFileName(const QString &fileName)
{
    return WrittenFileOf(fileName) + QStringLiteral(".lock");
}

bool LinkFileLock::lock(QString *reason)
{
    // QLockFile takes over a lock whose process is gone by itself; a lock
    // file left empty, or a removal lock left behind, is taken over here.
    QElapsedTimer waited;
    waited.start();
    do {
        if (m_file.tryLock(LockPollMs)) {
            // A process killed while it removed a stale lock leaves its
            // removal lock behind; nothing else would clear it.
            if (QFileInfo::exists(m_lockName + QStringLiteral(".rmlock")))
                removeIfAbandoned(m_lockName + QStringLiteral(".rmlock"));
            return true;
        }
        if (m_file.error() != QLockFile::LockFailedError)
            break;
        removeIfAbandoned(m_lockName);
    } while (waited.elapsed() < m_waitMs);
    *reason = failureReason();
    return false;
}

QString LinkFileLock::failureReason() const
{
    const QString lockName = QDir::toNativeSeparators(m_lockName);
    const QFileInfo folder(QFileInfo(m_lockName).absolutePath());
    switch (m_file.error()) {
    case QLockFile::LockFailedError:
        return QStringLiteral("another program is still writing it (it holds \"%1\")").arg(lockName);
    case QLockFile::PermissionError:
        return QStringLiteral("its folder \"%1\" is read-only (Permission denied)")
            .arg(QDir::toNativeSeparators(folder.filePath()));
    default:
        return folder.isDir() ? QStringLiteral("could not create the lock file \"%1\" (%2)")
                                    .arg(lockName, whyLockFileFails(m_lockName))
                              : QStringLiteral("its folder \"%1\" does not exist")
                                    .arg(QDir::toNativeSeparators(folder.filePath()));
    }
}
