#include "atomiclinewriter.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr qsizetype BufferSize = 1 << 20;

QString errnoText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

QString folderOf(const QString &path)
{
    return QFileInfo(path).absolutePath();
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
    return QStringLiteral("Could not save the links file \"%1\": %2.").arg(QDir::toNativeSeparators(fileName), reason);
}

AtomicLineWriter::AtomicLineWriter(const QString &fileName)
    : m_fileName(fileName)
    , m_file(fileName)
{
    const QString canonical = QFileInfo(fileName).canonicalFilePath();
    m_target = canonical.isEmpty() ? QFileInfo(fileName).absoluteFilePath() : canonical;
    if (!checkExistingFile())
        return;
    // Writing in place would leave a torn file behind on any failure.
    m_file.setDirectWriteFallback(false);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        const QString folder = folderOf(m_target);
        if (::access(QFile::encodeName(folder).constData(), W_OK) != 0 && errno != ENOENT)
            fail(QStringLiteral("its folder \"%1\" is read-only (%2)")
                     .arg(QDir::toNativeSeparators(folder), m_file.errorString()));
        else
            fail(m_file.errorString());
    }
    m_buffer.resize(BufferSize);
}

bool AtomicLineWriter::checkExistingFile()
{
    const QByteArray path = QFile::encodeName(m_target);
    if (::stat(path.constData(), &m_existing) != 0)
        return true;
    m_existed = true;
    if (!S_ISREG(m_existing.st_mode)) {
        fail(S_ISDIR(m_existing.st_mode) ? QStringLiteral("it is a folder, not a file")
                                          : QStringLiteral("it is not a regular file"));
        return false;
    }
    const bool writable = ::geteuid() == 0 ? (m_existing.st_mode & 0222) != 0
                                           : ::access(path.constData(), W_OK) == 0;
    // Root passes access(2) for any file, yet a file made read-only by its
    // mode bits stays read-only.
    if (!writable) {
        fail(QStringLiteral("the file is read-only (mode %1)").arg(m_existing.st_mode & 07777, 4, 8, QLatin1Char('0')));
        return false;
    }
    return true;
}

void AtomicLineWriter::add(std::string_view part)
{
    // A million lines make four million parts: copy them plainly.
    const auto size = qsizetype(part.size());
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
    // A short write is no error to QIODevice: write the rest until every byte
    // is out or a write fails, which then says why (a full disk, say).
    for (qsizetype written = 0; written < size;) {
        const qint64 count = m_file.write(data + written, size - written);
        if (count <= 0) {
            fail(m_file.errorString());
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
    const int fd = m_file.handle();
    // Owner first: a change of owner clears the set-ID bits that the mode
    // then puts back. Only root may give a file away; anyone may keep one of
    // their groups.
    if (::geteuid() == 0) {
        if (::fchown(fd, m_existing.st_uid, m_existing.st_gid) != 0) {
            fail(QStringLiteral("could not keep its owner and group (%1)").arg(errnoText(errno)));
            return false;
        }
    } else if (::fchown(fd, uid_t(-1), m_existing.st_gid) != 0 && errno != EPERM) {
        fail(QStringLiteral("could not keep its group (%1)").arg(errnoText(errno)));
        return false;
    }
    if (::fchmod(fd, m_existing.st_mode & 07777) != 0) {
        fail(QStringLiteral("could not keep its mode (%1)").arg(errnoText(errno)));
        return false;
    }
    return true;
}

void AtomicLineWriter::stampWrittenFile(struct stat *written)
{
    // Synced here, so that QSaveFile's own sync is quick and the time since
    // the last write is known.
    const int fd = m_file.handle();
    if (::fdatasync(fd) != 0 || ::fstat(fd, written) != 0) {
        fail(errnoText(errno));
        return;
    }
    if (!FileStamp::of(*written).needsContentCheck)
        return;
    // Written within the filesystem's time tick: a later write in that tick
    // would keep the times, so the stamp needs the contents' digest. Read
    // back from our own temporary file, which nobody else writes; it is
    // open for writing only, so it is opened again to read.
    const int reader = ::open(QByteArray("/proc/self/fd/" + QByteArray::number(fd)).constData(), O_RDONLY | O_CLOEXEC);
    if (reader < 0) {
        fail(errnoText(errno));
        return;
    }
    ContentDigest digest;
    QByteArray chunk(BufferSize, Qt::Uninitialized);
    for (off_t offset = 0;;) {
        const ssize_t count = ::pread(reader, chunk.data(), size_t(chunk.size()), offset);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            fail(errnoText(errno));
            ::close(reader);
            return;
        }
        if (count == 0)
            break;
        digest.add({chunk.constData(), size_t(count)});
        offset += count;
    }
    ::close(reader);
    m_digest = digest.value();
}

void AtomicLineWriter::fail(const QString &reason)
{
    if (m_failure.isEmpty())
        m_failure = reason.isEmpty() ? QStringLiteral("unknown error") : reason;
}

bool AtomicLineWriter::commit(QString *error, QString *warning)
{
    // commit() installs the file even when its own last flush fails, so every
    // byte must be out and checked before it is called.
    if (writeBuffer() && !m_file.flush())
        fail(m_file.errorString());
    struct stat written {};
    if (m_failure.isEmpty() && keepOwnerAndMode())
        stampWrittenFile(&written);
    if (m_failure.isEmpty() && !m_file.commit())
        fail(m_file.errorString());

    if (!m_failure.isEmpty()) {
        if (m_file.isOpen())
            m_file.cancelWriting();
        if (error)
            *error = SaveError(m_fileName, m_failure);
        return false;
    }
    // The stamp is the renamed file's, as long as nobody replaced it since.
    struct stat now {};
    if (::stat(QFile::encodeName(m_target).constData(), &now) == 0 && now.st_ino == written.st_ino
        && now.st_dev == written.st_dev) {
        m_stamp = FileStamp::of(now);
        m_stamp.digest = m_digest;
    }
    const QString folder = folderOf(m_target);
    const QString syncFailure = syncFolder(folder);
    if (!syncFailure.isEmpty() && warning)
        *warning = QStringLiteral("The links file \"%1\" was saved, but its folder \"%2\" could not be synced (%3): "
                                  "the change may not survive a system crash.")
                       .arg(QDir::toNativeSeparators(m_fileName), QDir::toNativeSeparators(folder), syncFailure);
    return true;
}
