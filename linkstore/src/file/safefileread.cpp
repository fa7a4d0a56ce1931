#include "safefileread.h"

#include "filedescriptor.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

QString errnoText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

QString notRegular(mode_t mode)
{
    if (S_ISDIR(mode))
        return QCoreApplication::translate("LinkStore", "it is a folder, not a file");
    if (S_ISFIFO(mode))
        return QCoreApplication::translate("LinkStore", "it is a pipe (FIFO), not a regular file");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QCoreApplication::translate("LinkStore", "it is a device, not a regular file");
    if (S_ISSOCK(mode))
        return QCoreApplication::translate("LinkStore", "it is a socket, not a regular file");
    return QCoreApplication::translate("LinkStore", "it is not a regular file");
}

QString tooBig(qint64 size)
{
    return QCoreApplication::translate("LinkStore", "it is %1 MiB, more than the %2 MiB a links file may have")
        .arg(size / (1024 * 1024))
        .arg(MaxLinkFileSize / (1024 * 1024));
}

// Every fresh 4 KiB page costs a fault when first written, and in a virtual
// machine a fault is dear: a big file is read into 2 MiB pages where the
// kernel has them to give, and those are faulted in by one call before the
// read, which otherwise takes them one by one and at a varying cost. A kernel
// older than 5.14 refuses that call; its read faults them in as before.
void prepareReadBuffer(char *data, qsizetype size)
{
    const auto within = [data, size](quintptr unit, void **start) {
        const auto begin = (quintptr(data) + unit - 1) & ~(unit - 1);
        const auto end = (quintptr(data) + quintptr(size)) & ~(unit - 1);
        *start = reinterpret_cast<void *>(begin);
        return end > begin ? size_t(end - begin) : 0;
    };
    void *start = nullptr;
    if (const size_t length = within(2 * 1024 * 1024, &start))
        ::madvise(start, length, MADV_HUGEPAGE);
#ifndef MADV_POPULATE_WRITE
    constexpr int MADV_POPULATE_WRITE = 23;
#endif
    if (const size_t length = within(quintptr(::sysconf(_SC_PAGESIZE)), &start))
        ::madvise(start, length, MADV_POPULATE_WRITE);
}

} // namespace

QString WrittenFileOf(const QString &fileName)
{
    const QString canonical = QFileInfo(fileName).canonicalFilePath();
    return canonical.isEmpty() ? QFileInfo(fileName).absoluteFilePath() : canonical;
}

QString LinkFileReadError(const QString &fileName, const QString &reason)
{
    return QCoreApplication::translate("LinkStore", "Could not read the links file \"%1\": %2.")
        .arg(QDir::toNativeSeparators(fileName), reason);
}

bool StatFile(const QString &fileName, struct stat *status)
{
    return ::stat(QFile::encodeName(fileName).constData(), status) == 0;
}

namespace {

// Whose file a reader takes: the links file is the user's wherever its
// symlink leads; a file that appeared beside it (a conflict copy) is taken
// only as what it claims to be.
enum class Trust { FollowLinks, OwnFileOnly };

ReadOutcome openRegular(const QString &fileName, Trust trust, int *descriptor, struct stat *status, QString *reason)
{
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (trust == Trust::OwnFileOnly ? O_NOFOLLOW : 0);
    FileDescriptor file(::open(QFile::encodeName(fileName).constData(), flags));
    if (file.get() < 0) {
        if (errno == ELOOP && trust == Trust::OwnFileOnly) {
            *reason = QCoreApplication::translate("LinkStore", "it is a symbolic link, not a copy of the file");
            return ReadOutcome::Failed;
        }
        if (errno == ENOENT) {
            // A dangling symlink is no missing file: creating one would write
            // through it to wherever it points.
            struct stat link {};
            if (::lstat(QFile::encodeName(fileName).constData(), &link) == 0) {
                *reason
                    = QCoreApplication::translate("LinkStore", "it is a symbolic link to a file that does not exist");
                return ReadOutcome::Failed;
            }
            return ReadOutcome::Missing;
        }
        *reason = errnoText(errno);
        return ReadOutcome::Failed;
    }
    if (::fstat(file.get(), status) != 0) {
        *reason = errnoText(errno);
        return ReadOutcome::Failed;
    }
    if (!S_ISREG(status->st_mode)) {
        *reason = notRegular(status->st_mode);
        return ReadOutcome::Failed;
    }
    if (trust == Trust::OwnFileOnly && status->st_uid != ::geteuid()) {
        *reason = QCoreApplication::translate("LinkStore", "it belongs to another user");
        return ReadOutcome::Failed;
    }
    // A hard link to a file elsewhere would be merged, then removed here.
    if (trust == Trust::OwnFileOnly && status->st_nlink != 1) {
        *reason = QCoreApplication::translate("LinkStore", "it has other names (hard links), so it is no plain copy");
        return ReadOutcome::Failed;
    }
    if (status->st_size > MaxLinkFileSize) {
        *reason = tooBig(status->st_size);
        return ReadOutcome::Failed;
    }
    *descriptor = file.release();
    return ReadOutcome::Read;
}

} // namespace

ReadOutcome OpenRegularFile(const QString &fileName, int *descriptor, struct stat *status, QString *reason)
{
    return openRegular(fileName, Trust::FollowLinks, descriptor, status, reason);
}

namespace {

SettledReadHook settledReadHook = nullptr;

// Reads the open file `fd`, which `status` showed, to its end, and leaves its
// status after the read in *status.
bool readToEnd(int fd, struct stat *status, QByteArray *bytes, QString *reason)
{
    // Read to its end, which is where fstat() said unless the file grows
    // meanwhile; only then is the buffer grown, within the limit.
    QByteArray data(qsizetype(status->st_size), Qt::Uninitialized);
    prepareReadBuffer(data.data(), data.size());
    qsizetype used = 0;
    for (;;) {
        char probe[4096];
        const bool full = used == data.size();
        char *into = full ? probe : data.data() + used;
        const size_t room = full ? sizeof probe : size_t(data.size() - used);
        const ssize_t count = ::read(fd, into, room);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            *reason = errnoText(errno);
            return false;
        }
        if (count == 0)
            break;
        if (full) {
            if (data.size() + count > MaxLinkFileSize) {
                *reason = tooBig(data.size() + count);
                return false;
            }
            data.append(probe, count);
        }
        used += count;
    }
    data.resize(used);
    // Stamped from the descriptor that was read: a rename over the file
    // meanwhile shows as another inode at the next check.
    if (::fstat(fd, status) != 0) {
        *reason = errnoText(errno);
        return false;
    }
    *bytes = std::move(data);
    return true;
}

FileStamp stampOf(const struct stat &status, const QByteArray &bytes)
{
    FileStamp stamp = FileStamp::of(status);
    if (stamp.needsContentCheck)
        stamp.digest = DigestOf({bytes.constData(), size_t(bytes.size())});
    return stamp;
}

void sleepNanoseconds(qint64 ns)
{
    const timespec pause{time_t(ns / 1'000'000'000), long(ns % 1'000'000'000)};
    ::nanosleep(&pause, nullptr);
}

} // namespace

void SetSettledReadHook(SettledReadHook hook)
{
    settledReadHook = hook;
}

ReadOutcome ReadRegularFile(const QString &fileName, QByteArray *bytes, FileStamp *stamp, QString *reason)
{
    int fd = -1;
    struct stat status {};
    const ReadOutcome opened = OpenRegularFile(fileName, &fd, &status, reason);
    if (opened != ReadOutcome::Read)
        return opened;
    const FileDescriptor file(fd);
    QByteArray data;
    if (!readToEnd(file.get(), &status, &data, reason))
        return ReadOutcome::Failed;
    *stamp = stampOf(status, data);
    *bytes = std::move(data);
    return ReadOutcome::Read;
}

namespace {

bool looksCutShort(const QByteArray &data, qint64 sizeLastSeen)
{
    return data.isEmpty() || !data.endsWith('\n') || data.size() < sizeLastSeen / 2;
}

ReadOutcome readSettled(const QString &fileName, Trust trust, QByteArray *bytes, FileStamp *stamp, QString *reason,
                        qint64 sizeLastSeen)
{
    // An editor that saves in place truncates the file and writes it anew
    // while a reader may be halfway through it; its writes move the file's
    // times, but a write within the tick of the one before it does not.
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const timespec began = StampClockNow();
        int fd = -1;
        struct stat before {};
        const ReadOutcome opened = openRegular(fileName, trust, &fd, &before, reason);
        if (opened != ReadOutcome::Read)
            return opened;
        const FileDescriptor file(fd);
        if (settledReadHook)
            settledReadHook(fileName);
        qint64 pauseNs = FileStamp::nanosecondsUntilSettled(before, began);
        if (pauseNs == 0) {
            QByteArray data;
            struct stat after = before;
            if (!readToEnd(file.get(), &after, &data, reason))
                return ReadOutcome::Failed;
            const bool unchanged = FileStamp::of(before).matches(after);
            if (unchanged && looksCutShort(data, sizeLastSeen))
                pauseNs = FileStamp::nanosecondsUntilQuiet(after, StampClockNow(), CutShortQuietMs * 1'000'000ll);
            else if (unchanged)
                pauseNs = 0;
            else // written while it was read: read again once the writes stop
                pauseNs = std::max<qint64>(FileStamp::nanosecondsUntilSettled(after, StampClockNow()), 1);
            if (pauseNs == 0) {
                *stamp = stampOf(after, data);
                *bytes = std::move(data);
                return ReadOutcome::Read;
            }
        }
        if (waited.elapsed() >= SettleLimitMs) {
            *reason = QCoreApplication::translate("LinkStore",
                                                  "it kept changing while it was read (another program is writing it)");
            return ReadOutcome::Failed;
        }
        sleepNanoseconds(std::max<qint64>(pauseNs, 1'000'000));
    }
}

} // namespace

ReadOutcome ReadSettledFile(const QString &fileName, QByteArray *bytes, FileStamp *stamp, QString *reason,
                            qint64 sizeLastSeen)
{
    return readSettled(fileName, Trust::FollowLinks, bytes, stamp, reason, sizeLastSeen);
}

ReadOutcome ReadOwnSettledFile(const QString &fileName, QByteArray *bytes, FileStamp *stamp, QString *reason)
{
    return readSettled(fileName, Trust::OwnFileOnly, bytes, stamp, reason, 0);
}
