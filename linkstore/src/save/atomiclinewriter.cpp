#include "atomiclinewriter.h"

#include "ownfilesbeside.h"
#include "safefileread.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <atomic>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr qsizetype BufferSize = 1 << 20;
// Temporary files are "VdTolvane.dat" + this + six letters or digits: a
// name of our own, so that removing what a killed save left can never take
// an editor's temporary file or a user's copy.
constexpr char TemporaryInfix[] = ".tolvane-save-";

QString errnoText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

QString folderOf(const QString &path)
{
    return QFileInfo(path).absolutePath();
}

// The file a save replaces, held open across the rename. Freeing a big file
// (dropping its cached pages, giving its blocks back) takes tens of
// milliseconds; held open, the rename only takes its name away, and the
// file is freed when it is let go of, on a thread of its own, while the
// user's list is already updated.
int holdReplacedFile(const QByteArray &path)
{
    return ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
}

// The threads that let replaced files go. Each runs this library's code, so
// all are joined before that code can go away: when a plugin that carries
// the library is unloaded, or the program ends.
class FileReleasers
{
public:
    FileReleasers() = default;
    FileReleasers(const FileReleasers &) = delete;
    FileReleasers &operator=(const FileReleasers &) = delete;
    ~FileReleasers()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        for (Releaser &releaser : m_releasers)
            releaser.thread.join();
    }

    void release(int fd)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        joinFinished();
        auto done = std::make_shared<std::atomic<bool>>(false);
        try {
            m_releasers.push_back({std::thread([fd, done] {
                                       ::close(fd);
                                       done->store(true);
                                   }),
                                   done});
        } catch (const std::system_error &) {
            ::close(fd); // no thread to be had: here, then
        }
    }

private:
    struct Releaser
    {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    void joinFinished()
    {
        for (auto it = m_releasers.begin(); it != m_releasers.end();) {
            if (!it->done->load())
                ++it;
            else {
                it->thread.join();
                it = m_releasers.erase(it);
            }
        }
    }

    std::mutex m_mutex;
    std::vector<Releaser> m_releasers;
};

void letGoInBackground(int fd)
{
    if (fd < 0)
        return;
    static FileReleasers releasers;
    releasers.release(fd);
}

// The rename that commit() did is only durable once the folder is synced.
QString syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errnoText(errno);
    QString failure;
    if (::fsync(fd) != 0)
        failure = errnoText(errno);
    ::close(fd);
    return failure;
}

} // namespace

QString SaveError(const QString &fileName, const QString &reason)
{
    return QCoreApplication::translate("LinkStore", "Could not save the links file \"%1\": %2.")
        .arg(QDir::toNativeSeparators(fileName), reason);
}

QString FolderRefusal(const QString &folder, int error)
{
    const QString name = QDir::toNativeSeparators(folder);
    switch (error) {
    case EACCES:
    case EPERM:
        return QCoreApplication::translate("LinkStore", "its folder \"%1\" is read-only (%2)")
            .arg(name, errnoText(error));
    case EROFS:
        return QCoreApplication::translate("LinkStore", "the file system of its folder \"%1\" is mounted read-only")
            .arg(name);
    case ENOENT:
        return QCoreApplication::translate("LinkStore", "its folder \"%1\" does not exist").arg(name);
    default:
        return {};
    }
}

void RemoveAbandonedSaves(const QString &fileName)
{
    for (const QByteArray &path : OwnFilesBeside(WrittenFileOf(fileName), QLatin1String(TemporaryInfix)))
        ::unlink(path.constData());
}

AtomicLineWriter::AtomicLineWriter(const QString &fileName)
    : m_fileName(fileName)
    , m_target(WrittenFileOf(fileName))
{
    if (!checkExistingFile())
        return;
    createTemporaryFile();
    m_buffer.resize(BufferSize);
}

AtomicLineWriter::AtomicLineWriter(const QString &fileName, qint64 maxSize)
    : AtomicLineWriter(fileName)
{
    m_maxSize = maxSize;
}

AtomicLineWriter::~AtomicLineWriter()
{
    discardTemporaryFile();
}

bool AtomicLineWriter::checkExistingFile()
{
    const QByteArray path = QFile::encodeName(m_target);
    if (::stat(path.constData(), &m_existing) != 0)
        return true;
    m_existed = true;
    if (!S_ISREG(m_existing.st_mode)) {
        fail(S_ISDIR(m_existing.st_mode) ? QCoreApplication::translate("LinkStore", "it is a folder, not a file")
                                         : QCoreApplication::translate("LinkStore", "it is not a regular file"));
        return false;
    }
    const bool root = ::geteuid() == 0;
    const bool writable = root ? (m_existing.st_mode & 0222) != 0 : ::access(path.constData(), W_OK) == 0;
    if (!root && !writable && errno == EROFS) {
        fail(FolderRefusal(folderOf(m_target), EROFS));
        return false;
    }
    // Root passes access(2) for any file, yet a file made read-only by its
    // mode bits stays read-only.
    if (!writable) {
        fail(QCoreApplication::translate("LinkStore", "the file is read-only (mode %1)")
                 .arg(m_existing.st_mode & 07777, 4, 8, QLatin1Char('0')));
        return false;
    }
    return true;
}

void AtomicLineWriter::createTemporaryFile()
{
    // Made with 0666, so a new links file gets what the umask allows; an
    // existing one's mode is copied onto it before it replaces the file.
    const QByteArray stem = QFile::encodeName(m_target) + TemporaryInfix;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray path = stem + RandomNameLetters();
        m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd >= 0) {
            m_temporary = path;
            return;
        }
        if (errno == EEXIST)
            continue;
        const int error = errno;
        const QString refusal = FolderRefusal(folderOf(m_target), error);
        fail(refusal.isEmpty() ? errnoText(error) : refusal);
        return;
    }
    fail(QCoreApplication::translate("LinkStore", "no free name for a temporary file beside it"));
}

void AtomicLineWriter::add(std::string_view part)
{
    // A million lines make four million parts: copy them plainly.
    const auto size = qsizetype(part.size());
    m_size += size;
    if (m_maxSize >= 0 && m_size > m_maxSize) {
        // Only counted from here on: the message gives the whole size.
        discardTemporaryFile();
        return;
    }
    if (size > m_buffer.size() - m_used) {
        writeBuffer();
        if (size > m_buffer.size()) {
            writeAll(part.data(), size);
            return;
        }
    }
    std::memcpy(m_buffer.data() + m_used, part.data(), size_t(size));
    m_used += size;
}

void AtomicLineWriter::endLine()
{
    add("\r\n");
}

bool AtomicLineWriter::writeBuffer()
{
    const bool written = writeAll(m_buffer.constData(), m_used);
    m_used = 0;
    return written;
}

bool AtomicLineWriter::writeAll(const char *data, qsizetype size)
{
    if (!m_failure.isEmpty())
        return false;
    // A short write is no error: write the rest until every byte is out or
    // a write fails, which then says why (a full disk, say).
    for (qsizetype written = 0; written < size;) {
        const ssize_t count = ::write(m_fd, data + written, size_t(size - written));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            fail(count < 0 ? errnoText(errno) : QCoreApplication::translate("LinkStore", "nothing could be written"));
            return false;
        }
        written += count;
    }
    return true;
}

bool AtomicLineWriter::keepOwnerAndMode()
{
    if (!m_existed)
        return true;
    // Owner first: a change of owner clears the set-ID bits that the mode
    // then puts back. Only root may give a file away; anyone may keep one of
    // their groups.
    if (::geteuid() == 0) {
        if (::fchown(m_fd, m_existing.st_uid, m_existing.st_gid) != 0) {
            fail(QCoreApplication::translate("LinkStore", "could not keep its owner and group (%1)")
                     .arg(errnoText(errno)));
            return false;
        }
    } else if (::fchown(m_fd, uid_t(-1), m_existing.st_gid) != 0 && errno != EPERM) {
        fail(QCoreApplication::translate("LinkStore", "could not keep its group (%1)").arg(errnoText(errno)));
        return false;
    }
    if (::fchmod(m_fd, m_existing.st_mode & 07777) != 0) {
        fail(QCoreApplication::translate("LinkStore", "could not keep its mode (%1)").arg(errnoText(errno)));
        return false;
    }
    return true;
}

void AtomicLineWriter::stampWrittenFile(struct stat *written)
{
    // Every byte on disk before the rename, so that a crash leaves the old
    // file or the whole new one.
    if (::fdatasync(m_fd) != 0 || ::fstat(m_fd, written) != 0) {
        fail(errnoText(errno));
        return;
    }
    if (!FileStamp::of(*written).needsContentCheck)
        return;
    // Written within the filesystem's time tick: a later write in that tick
    // would keep the times, so the stamp needs the contents' digest, read
    // back from our own temporary file, which nobody else writes.
    ContentDigest digest;
    QByteArray chunk(BufferSize, Qt::Uninitialized);
    for (off_t offset = 0;;) {
        const ssize_t count = ::pread(m_fd, chunk.data(), size_t(chunk.size()), offset);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            fail(errnoText(errno));
            return;
        }
        if (count == 0)
            break;
        digest.add({chunk.constData(), size_t(count)});
        offset += count;
    }
    m_digest = digest.value();
}

void AtomicLineWriter::discardTemporaryFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (!m_temporary.isEmpty())
        ::unlink(m_temporary.constData());
    m_temporary.clear();
}

void AtomicLineWriter::fail(const QString &reason)
{
    if (m_failure.isEmpty())
        m_failure = reason.isEmpty() ? QCoreApplication::translate("LinkStore", "unknown error") : reason;
}

bool AtomicLineWriter::commit(QString *error, QString *warning)
{
    QString reason;
    QString syncFailure;
    if (!commitFile(&reason, &syncFailure)) {
        *error = SaveError(m_fileName, reason);
        return false;
    }
    if (!syncFailure.isEmpty())
        *warning
            = QCoreApplication::translate(
                  "LinkStore",
                  "The links file \"%1\" was saved, but its folder \"%2\" could not be synced (%3): "
                  "the change may not survive a system crash.")
                  .arg(QDir::toNativeSeparators(m_fileName), QDir::toNativeSeparators(folderOf(m_target)), syncFailure);
    return true;
}

bool AtomicLineWriter::commitFile(QString *reason, QString *folderSyncFailure)
{
    if (m_maxSize >= 0 && m_size > m_maxSize) {
        // Said first, whatever else failed: no smaller save would fix that.
        constexpr qint64 MiB = 1024 * 1024;
        m_failure = QCoreApplication::translate("LinkStore", "it would be %1 MiB, more than the %2 MiB a links file may "
                                                             "have, and could not be read again")
                        .arg((m_size + MiB - 1) / MiB)
                        .arg(m_maxSize / MiB);
    }
    writeBuffer();
    struct stat written {};
    if (m_failure.isEmpty() && keepOwnerAndMode())
        stampWrittenFile(&written);
    if (m_failure.isEmpty()) {
        const int fd = m_fd;
        m_fd = -1;
        if (::close(fd) != 0)
            fail(errnoText(errno));
    }
    if (m_failure.isEmpty() && m_stillAsRead && !m_stillAsRead()) {
        m_replacedFileChanged = true;
        fail(QCoreApplication::translate("LinkStore", "another program changed it while it was saved"));
    }
    const QByteArray target = QFile::encodeName(m_target);
    const int replaced = m_failure.isEmpty() && m_existed ? holdReplacedFile(target) : -1;
    if (m_failure.isEmpty()) {
        if (::rename(m_temporary.constData(), target.constData()) == 0)
            m_temporary.clear();
        else
            fail(errno == EROFS ? FolderRefusal(folderOf(m_target), EROFS) : errnoText(errno));
    }
    if (!m_failure.isEmpty()) {
        letGoInBackground(replaced);
        discardTemporaryFile();
        *reason = m_failure;
        return false;
    }
    // The stamp is the renamed file's, as long as nobody replaced it since.
    struct stat now {};
    if (::stat(target.constData(), &now) == 0 && now.st_ino == written.st_ino
        && now.st_dev == written.st_dev) {
        m_stamp = FileStamp::of(now);
        m_stamp.digest = m_digest;
    }
    *folderSyncFailure = syncFolder(folderOf(m_target));
    letGoInBackground(replaced);
    return true;
}
