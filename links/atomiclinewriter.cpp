#include "atomiclinewriter.h"

#include <QDir>
#include <QFileInfo>

#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr qsizetype BufferSize = 1 << 20;

// The rename that commit() did is only durable once the folder is synced.
void syncFolderOf(const QString &fileName)
{
    const QString folder = QFileInfo(QFileInfo(fileName).canonicalFilePath()).absolutePath();
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

AtomicLineWriter::AtomicLineWriter(const QString &fileName)
    : m_fileName(fileName)
    , m_file(fileName)
{
    // Writing in place would leave a torn file behind on any failure.
    m_file.setDirectWriteFallback(false);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        fail(m_file.errorString());
    m_buffer.resize(BufferSize);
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

void AtomicLineWriter::fail(const QString &reason)
{
    if (m_failure.isEmpty())
        m_failure = reason.isEmpty() ? QStringLiteral("unknown error") : reason;
}

bool AtomicLineWriter::commit(QString *error)
{
    // commit() installs the file even when its own last flush fails, so every
    // byte must be out and checked before it is called.
    if (writeBuffer() && !m_file.flush())
        fail(m_file.errorString());
    if (m_failure.isEmpty() && !m_file.commit())
        fail(m_file.errorString());

    if (!m_failure.isEmpty()) {
        m_file.cancelWriting();
        if (error)
            *error = QStringLiteral("Could not save the links file \"%1\": %2.")
                         .arg(QDir::toNativeSeparators(m_fileName), m_failure);
        return false;
    }
    syncFolderOf(m_fileName);
    return true;
}
