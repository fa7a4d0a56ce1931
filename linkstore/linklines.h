#pragma once

#include <QByteArray>

#include <memory>
#include <string_view>
#include <vector>

// The lines of a links file, held as the bytes they were read from: a
// million lines cost no allocation each, and a file of empty lines costs
// little more than the file. The line ends stay in the bytes; only every
// 32nd line's start is kept, and a line is found from the nearest of them.
// Lines added later are pieces of their own, so copying a list is cheap and
// an edit never moves the lines read from the file.
class LinkLines
{
public:
    LinkLines() = default;

    // The lines of `bytes` from `start` on. CR LF, LF and a lone CR end a
    // line; a last line without an end is still a line; nothing is no line.
    static LinkLines split(QByteArray bytes, qsizetype start = 0);

    qsizetype count() const { return m_count; }
    // Valid until the list is changed.
    std::string_view at(qsizetype i) const;

    void insert(qsizetype i, std::string_view line);
    void removeAt(qsizetype i);

    // Calls `visit` with each line in order: faster than at() for a whole pass.
    template<typename Visit>
    void forEach(Visit visit) const
    {
        for (const Piece &piece : m_pieces) {
            const char *p = piece.chunk->startOf(piece.first);
            for (qsizetype i = 0; i < piece.count; ++i) {
                const std::string_view line = Chunk::lineAt(p, piece.chunk->end());
                visit(line);
                p = Chunk::nextLine(p + line.size(), piece.chunk->end());
            }
        }
    }

private:
    // Bytes that are never changed once made, and where their lines start.
    struct Chunk
    {
        static constexpr qsizetype Stride = 32;

        QByteArray bytes;
        qsizetype lines = 0;
        std::vector<qsizetype> starts; // of lines 0, Stride, 2 * Stride, ...

        const char *end() const { return bytes.constData() + bytes.size(); }
        const char *startOf(qsizetype line) const;
        static std::string_view lineAt(const char *p, const char *end);
        static const char *nextLine(const char *lineEnd, const char *end);
    };
    // Lines [first, first + count) of a chunk.
    struct Piece
    {
        std::shared_ptr<const Chunk> chunk;
        qsizetype first = 0;
        qsizetype count = 0;
    };
    // Where at() last was, so that reading line after line costs one line each.
    struct Cursor
    {
        qsizetype row = -1;
        size_t piece = 0;
        const char *start = nullptr;
    };

    // The piece holding row i, and i's index within it.
    size_t pieceOf(qsizetype i, qsizetype *within) const;
    void countRows();
    void pushBack(Piece piece);

    std::vector<Piece> m_pieces;
    std::vector<qsizetype> m_firstRows; // of each piece
    qsizetype m_count = 0;
    mutable Cursor m_cursor;
};
