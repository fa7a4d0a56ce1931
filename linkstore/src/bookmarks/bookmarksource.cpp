/*
 * Reads a bookmark file's bytes from memory or from a file descriptor, and hands the parser
 * decoded text. DecodedBookmarkText pulls fixed-size pieces from a source, decodes them and serves
 * the text in whatever sizes the parser asks for.
 */
#include "bookmarksource.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <unistd.h>

int MemoryBookmarkSource::read(char *into, int size)
{
    // The inner min keeps an offset seeked past the end from underflowing: 10 bytes at offset 12
    // give 0.
    const size_t count = std::min(size_t(size), m_bytes.size() - std::min(m_offset, m_bytes.size()));
    if (count > 0)
        std::memcpy(into, m_bytes.data() + m_offset, count);
    m_offset += count;
    return int(count);
}

int FileBookmarkSource::read(char *into, int size)
{
    ssize_t count;
    // pread at the stored offset leaves the descriptor's own position alone; a read cut short by a
    // signal is retried.
    do
        count = ::pread(m_fd, into, size_t(size), m_offset);
    while (count < 0 && errno == EINTR);
    if (count < 0) {
        m_error = errno;
        return -1;
    }
    m_offset += count;
    return int(count);
}

DecodedBookmarkText::DecodedBookmarkText(BookmarkSource *source, BookmarkTextDecoder::Charset charset,
                                         const QByteArray &label)
    : m_source(source)
    , m_decoder(charset, label)
{
}

int DecodedBookmarkText::read(char *into, int size)
{
    // A piece can decode to nothing, its bytes held for the next one, so pieces are read until
    // text is left or the source ends.
    while (m_used == m_text.size() && !m_ended) {
        m_text.clear();
        m_used = 0;
        if (!m_piece)
            m_piece.reset(new char[BookmarkPieceSize]);
        const int count = m_source->read(m_piece.get(), int(BookmarkPieceSize));
        if (count < 0)
            return -1;
        if (count == 0) {
            m_decoder.finish(&m_text);
            m_ended = true;
        } else {
            m_decoder.decode(std::string_view(m_piece.get(), size_t(count)), &m_text);
        }
    }
    const size_t count = std::min(size_t(size), m_text.size() - m_used);
    std::memcpy(into, m_text.data() + m_used, count);
    m_used += count;
    // The last bracket tells: an export writes "<" in text as "&lt;".
    for (size_t i = count; i > 0; --i) {
        if (into[i - 1] == '<' || into[i - 1] == '>') {
            m_insideTag = into[i - 1] == '<';
            break;
        }
    }
    return int(count);
}
