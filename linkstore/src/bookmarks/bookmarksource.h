#pragma once

#include "bookmarktext.h"

#include <QByteArray>

#include <memory>
#include <string>
#include <string_view>

#include <sys/types.h>

// How much of a bookmark file is read and decoded at a time.
inline constexpr size_t BookmarkPieceSize = 256 * 1024;

// Where a bookmark file's bytes come from, a piece at a time: the parser
// keeps only what it has not parsed yet, so a file that icons make tens of
// megabytes is never held whole.
class BookmarkSource
{
public:
    virtual ~BookmarkSource() = default;
    // Bytes copied into `into`, 0 at the end, -1 on failure (see error()).
    virtual int read(char *into, int size) = 0;
    // Reads from `offset` on, to read the file again.
    virtual void seek(off_t offset) = 0;
    // The errno of a failed read, else 0.
    virtual int error() const { return 0; }
};

class MemoryBookmarkSource : public BookmarkSource
{
public:
    explicit MemoryBookmarkSource(std::string_view bytes) : m_bytes(bytes) {}
    int read(char *into, int size) override;
    void seek(off_t offset) override { m_offset = size_t(offset); }

private:
    std::string_view m_bytes;
    size_t m_offset = 0;
};

class FileBookmarkSource : public BookmarkSource
{
public:
    explicit FileBookmarkSource(int fd) : m_fd(fd) {}
    int read(char *into, int size) override;
    void seek(off_t offset) override { m_offset = offset; }
    int error() const override { return m_error; }

private:
    int m_fd;
    off_t m_offset = 0;
    int m_error = 0;
};

// A source's bytes decoded into the text the parser reads (bookmarktext.h),
// a piece at a time.
class DecodedBookmarkText
{
public:
    DecodedBookmarkText(BookmarkSource *source, BookmarkTextDecoder::Charset charset, const QByteArray &label);

    // As BookmarkSource::read(), for the parser.
    int read(char *into, int size);
    // Whether every byte of the source was read and handed on.
    bool isDrained() const { return m_ended && m_used == m_text.size(); }
    // Whether what was handed on so far ends inside a tag, as a file cut
    // short in a link's address does: the parser would still take the
    // address it has as a whole one.
    bool endsInsideATag() const { return m_insideTag; }

private:
    BookmarkSource *m_source;
    BookmarkTextDecoder m_decoder;
    std::unique_ptr<char[]> m_piece;
    std::string m_text;
    size_t m_used = 0;
    bool m_ended = false;
    bool m_insideTag = false;
};
