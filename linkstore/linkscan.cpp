#include "linkscan.h"

#include "linkfile.h"
#include "safefileread.h"

#include <QDir>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";

QString readError(const QString &fileName, const QString &reason)
{
    return QStringLiteral("Could not read the links file \"%1\": %2.").arg(QDir::toNativeSeparators(fileName), reason);
}

bool isAscii(const char *p, size_t size)
{
    for (; size >= 8; p += 8, size -= 8) {
        quint64 word;
        std::memcpy(&word, p, 8);
        if (word & 0x8080808080808080ull)
            return false;
    }
    for (; size > 0; ++p, --size) {
        if (static_cast<unsigned char>(*p) >= 0x80)
            return false;
    }
    return true;
}

bool isUtf8(std::string_view bytes)
{
    return DetectLinkEncoding(bytes) == LinkEncoding::Utf8;
}

// -1 with errno set on failure.
ssize_t readAt(int fd, char *into, size_t size, off_t offset)
{
    ssize_t count;
    do
        count = ::pread(fd, into, size, offset);
    while (count < 0 && errno == EINTR);
    return count;
}

class LinkScanner
{
public:
    LinkScanner(int fd, const LinkVisitor &visit, qsizetype chunkSize)
        : m_fd(fd)
        , m_visit(visit)
        , m_buffer(size_t(chunkSize))
    {
    }

    LinkScanOutcome scan(QString *reason)
    {
        char bom[3];
        const ssize_t head = readAt(m_fd, bom, sizeof bom, 0);
        if (head < 0)
            return failed(reason);
        m_offset = head == 3 && std::string_view(bom, 3) == Utf8Bom ? 3 : 0;
        for (;;) {
            const ssize_t count = readAt(m_fd, m_buffer.data(), m_buffer.size(), m_offset);
            if (count < 0)
                return failed(reason);
            if (count == 0)
                break;
            if (!m_encodingKnown && !isAscii(m_buffer.data(), size_t(count)) && !findEncoding(reason))
                return LinkScanOutcome::Failed;
            if (!splitChunk(m_buffer.data(), m_buffer.data() + count))
                return LinkScanOutcome::NeedsLoad;
            m_offset += count;
        }
        // A last line without an end is still a line.
        if (!m_carry.empty() && !line(m_carry))
            return LinkScanOutcome::NeedsLoad;
        return LinkScanOutcome::Scanned;
    }

private:
    // Lines end at CR LF, LF or a lone CR, as SplitLines() has it; a line
    // cut by the end of the chunk is carried over to the next.
    bool splitChunk(const char *p, const char *const end)
    {
        if (m_skipLf && *p == '\n')
            ++p;
        m_skipLf = false;
        const char *nextLf = nullptr;
        while (p < end) {
            if (!nextLf || nextLf < p) {
                nextLf = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
                if (!nextLf)
                    nextLf = end;
            }
            const char *cr = static_cast<const char *>(std::memchr(p, '\r', size_t(nextLf - p)));
            const char *lineEnd = cr ? cr : nextLf;
            if (lineEnd == end) {
                if (m_carry.empty())
                    m_carryOffset = m_offset + (p - m_buffer.data());
                m_carry.append(p, size_t(end - p));
                return true;
            }
            bool kept;
            if (m_carry.empty()) {
                kept = line({p, size_t(lineEnd - p)});
            } else {
                m_carry.append(p, size_t(lineEnd - p));
                kept = line(m_carry);
                m_carry.clear();
            }
            if (!kept)
                return false;
            p = lineEnd + 1;
            if (*lineEnd == '\r') {
                if (p == end)
                    m_skipLf = true;
                else if (*p == '\n')
                    ++p;
            }
        }
        return true;
    }

    // False when the file does not start with the anchor line.
    bool line(std::string_view bytes)
    {
        if (m_row == 0 && bytes != AnchorLink())
            return false;
        const size_t separator = bytes.find('|');
        if (separator == std::string_view::npos)
            m_visit(m_row, {}, bytes, m_encoding);
        else
            m_visit(m_row, bytes.substr(0, separator), bytes.substr(separator + 1), m_encoding);
        ++m_row;
        return true;
    }

    // Everything before the line now read is ASCII, which reads the same in
    // either encoding: the rest of the file, from that line on, decides.
    bool findEncoding(QString *reason)
    {
        off_t at = m_carry.empty() ? m_offset : m_carryOffset;
        std::vector<char> buffer(m_buffer.size());
        std::string pending;
        bool utf8 = true;
        for (;;) {
            const ssize_t count = readAt(m_fd, buffer.data(), buffer.size(), at);
            if (count < 0) {
                failed(reason);
                return false;
            }
            if (count == 0)
                break;
            at += count;
            // A sequence never runs past an ASCII byte: check up to the last one.
            size_t cut = size_t(count);
            while (cut > 0 && static_cast<unsigned char>(buffer[cut - 1]) >= 0x80)
                --cut;
            if (cut == 0) {
                pending.append(buffer.data(), size_t(count));
                continue;
            }
            pending.append(buffer.data(), cut);
            if (!isUtf8(pending)) {
                utf8 = false;
                break;
            }
            pending.assign(buffer.data() + cut, size_t(count) - cut);
        }
        if (utf8 && !isUtf8(pending))
            utf8 = false;
        m_encoding = utf8 ? LinkEncoding::Utf8 : LinkEncoding::Windows1252;
        m_encodingKnown = true;
        return true;
    }

    LinkScanOutcome failed(QString *reason)
    {
        *reason = QString::fromLocal8Bit(std::strerror(errno));
        return LinkScanOutcome::Failed;
    }

    int m_fd;
    const LinkVisitor &m_visit;
    std::vector<char> m_buffer;
    off_t m_offset = 0;
    std::string m_carry;
    off_t m_carryOffset = 0;
    bool m_skipLf = false;
    bool m_encodingKnown = false;
    LinkEncoding m_encoding = LinkEncoding::Utf8;
    qsizetype m_row = 0;
};

} // namespace

LinkScanOutcome ScanLinks(const QString &fileName, const LinkVisitor &visit, QString *error, qsizetype chunkSize)
{
    int fd = -1;
    struct stat status {};
    QString reason;
    switch (OpenRegularFile(fileName, &fd, &status, &reason)) {
    case ReadOutcome::Missing:
        return LinkScanOutcome::NeedsLoad;
    case ReadOutcome::Failed:
        *error = readError(fileName, reason);
        return LinkScanOutcome::Failed;
    case ReadOutcome::Read:
        break;
    }
    LinkScanner scanner(fd, visit, chunkSize);
    const LinkScanOutcome outcome = scanner.scan(&reason);
    ::close(fd);
    if (outcome == LinkScanOutcome::Failed)
        *error = readError(fileName, reason);
    return outcome;
}
