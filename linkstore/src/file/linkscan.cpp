/*
 * Reads a links file in fixed-size chunks with pread, without holding it whole, and gives each
 * entry to a visitor as the store would parse it. A leading byte-order mark is skipped, and lines
 * split as SplitLines splits them. The anchor line comes first when the file lacks it, and each
 * line is cut at its first bar. A line cut by a chunk's end waits in m_carry until its end is
 * read. The encoding is UTF-8 while every byte read is ASCII. At the first chunk with other bytes,
 * findEncoding reads ahead to choose UTF-8 or Windows-1252 for the rows from then on.
 */
#include "linkscan.h"

#include "filedescriptor.h"
#include "linkfile.h"
#include "linesplit.h"
#include "safefileread.h"
#include "utf8check.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// -1 with errno set on failure.
ssize_t readAt(int fd, char *into, size_t size, off_t offset)
{
    // A read interrupted by a signal is tried again at the same offset.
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
        , m_chunkSize(size_t(chunkSize))
        , m_buffer(new char[m_chunkSize])
    {
    }

    LinkScanOutcome scan(QString *reason)
    {
        char bom[3];
        const ssize_t head = readAt(m_fd, bom, sizeof bom, 0);
        if (head < 0)
            return failed(reason);
        // A file shorter than three bytes, or one that starts otherwise, is read from its first
        // byte.
        m_offset = head == 3 && std::string_view(bom, 3) == ByteOrderMark ? 3 : 0;
        for (;;) {
            const ssize_t count = readAt(m_fd, m_buffer.get(), m_chunkSize, m_offset);
            if (count < 0)
                return failed(reason);
            if (count == 0)
                break;
            // The encoding is settled before this chunk is split, so its lines already carry the
            // choice. Later chunks are no longer checked.
            if (!m_encodingKnown && !IsAscii({m_buffer.get(), size_t(count)}) && !findEncoding(reason))
                return LinkScanOutcome::Failed;
            splitChunk(m_buffer.get(), m_buffer.get() + count);
            m_offset += count;
        }
        // A last line without an end is still a line; a CR there stands alone.
        if (!m_carry.empty()) {
            if (m_carry.back() == '\r')
                m_carry.pop_back();
            line(m_carry);
        }
        return LinkScanOutcome::Scanned;
    }

private:
    // Lines end as the store splits them (SplitLines); a line cut by the end
    // of the chunk is carried over to the next.
    void splitChunk(const char *p, const char *const end)
    {
        // SplitLines leaves a chunk's final CR for an LF that may follow. This chunk's first byte
        // decides, and *p is readable because only a nonempty read gets here.
        if (!m_carry.empty() && m_carry.back() == '\r') {
            // The carried line's CR was the last byte read: it ends the line.
            m_carry.pop_back();
            line(m_carry);
            m_carry.clear();
            if (*p == '\n')
                ++p;
        }
        const char *rest = SplitLines(p, end, [this](const char *start, const char *lineEnd, const char *bar, const char *) {
            if (m_carry.empty()) {
                line({start, size_t(lineEnd - start)}, bar ? size_t(bar - start) : std::string_view::npos);
                return;
            }
            // This chunk's first line end completes the carried line. Its bar is searched again
            // over the joined text.
            m_carry.append(start, size_t(lineEnd - start));
            line(m_carry);
            m_carry.clear();
        });
        if (rest < end) {
            // The file offset of the carried line's start is taken when the carry begins, so
            // findEncoding can go back to it.
            if (m_carry.empty())
                m_carryOffset = m_offset + (rest - m_buffer.get());
            m_carry.append(rest, size_t(end - rest));
        }
    }

    // Row 0 is only checked once, because the anchor's own visit already moves m_row past it.
    void line(std::string_view bytes, size_t separator)
    {
        // The anchor the store puts on top when the first line is anything else.
        if (m_row == 0 && bytes != AnchorLink())
            visit(AnchorLink(), AnchorLink().find('|'));
        visit(bytes, separator);
    }

    void line(std::string_view bytes) { line(bytes, bytes.find('|')); }

    void visit(std::string_view bytes, size_t separator)
    {
        const LinkLineParts parts = SplitLinkLine(bytes, separator);
        m_visit(m_row, parts.description, parts.url, m_encoding);
        ++m_row;
    }

    // Everything before the line now read is ASCII, which reads the same in
    // either encoding: the rest of the file, from that line on, decides.
    bool findEncoding(QString *reason)
    {
        // The line that holds the first non-ASCII byte may have started in an earlier chunk, so
        // the check starts at its first byte.
        off_t at = m_carry.empty() ? m_offset : m_carryOffset;
        std::unique_ptr<char[]> buffer(new char[m_chunkSize]);
        Utf8Check check;
        for (;;) {
            const ssize_t count = readAt(m_fd, buffer.get(), m_chunkSize, at);
            if (count < 0) {
                failed(reason);
                return false;
            }
            if (count == 0)
                break;
            at += count;
            check.add({buffer.get(), size_t(count)});
            // Reading stops when the check rules UTF-8 out. Otherwise it runs to the end of the
            // file.
            if (!check.mayBeUtf8())
                break;
        }
        m_encoding = check.isUtf8() ? LinkEncoding::Utf8 : LinkEncoding::Windows1252;
        m_encodingKnown = true;
        return true;
    }

    // errno is read here, straight after the failed call, before anything else can change it.
    LinkScanOutcome failed(QString *reason)
    {
        *reason = QString::fromLocal8Bit(std::strerror(errno));
        return LinkScanOutcome::Failed;
    }

    int m_fd;
    const LinkVisitor &m_visit;
    size_t m_chunkSize;
    std::unique_ptr<char[]> m_buffer;
    off_t m_offset = 0;
    std::string m_carry;
    off_t m_carryOffset = 0;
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
    // Only a regular file that opened is scanned. A missing file is reported without a message.
    switch (OpenRegularFile(fileName, &fd, &status, &reason)) {
    case ReadOutcome::Missing:
        return LinkScanOutcome::Missing;
    case ReadOutcome::Failed:
        *error = LinkFileReadError(fileName, reason);
        return LinkScanOutcome::Failed;
    case ReadOutcome::Read:
        break;
    }
    const FileDescriptor file(fd);
    LinkScanner scanner(file.get(), visit, chunkSize);
    const LinkScanOutcome outcome = scanner.scan(&reason);
    if (outcome == LinkScanOutcome::Failed)
        *error = LinkFileReadError(fileName, reason);
    return outcome;
}
