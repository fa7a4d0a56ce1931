#pragma once

#include <QByteArray>

#include <memory>
#include <string_view>
#include <vector>

// The lines of a links file, held as the bytes they were read from: a
// million lines cost no allocation each. The line ends stay in the bytes;
// only every 32nd line's start is kept, so that the table costs a fraction
// of a byte a line whatever the lines, and a line is found from the nearest
// kept start (reading line after line goes on from the line before). Lines
// added later are pieces of their own, so copying a list is cheap and an
// edit never moves the lines read from the file.
class LinkLines
{
public:
    LinkLines() = default;

    // The lines of `bytes` from `start` on. CR LF, LF and a lone CR end a
    // line; a last line without an end is still a line; nothing is no line.
    static LinkLines split(QByteArray bytes, qsizetype start = 0);

    qsizetype count() const { return m_count; }
    // Valid until the list is changed. Reading line after line costs one
    // line each.
    std::string_view at(qsizetype i) const
    {
        if (i != m_cursor.row)
            moveCursor(i);
        return {m_cursor.start, size_t(m_cursor.end - m_cursor.start)};
    }
    // Where in at(i) its first "|" stands, npos when it has none.
    size_t separatorAt(qsizetype i) const
    {
        if (i != m_cursor.row)
            moveCursor(i);
        return m_cursor.separator;
    }

    // `line` holds no line break.
    void insert(qsizetype i, std::string_view line);
    void removeAt(qsizetype i);

    // Calls `visit(line, separator)` with each line in order and where its
    // first "|" stands (npos for none): a whole pass without at()'s lookups.
    template<typename Visit>
    void forEach(Visit visit) const
    {
        for (const Piece &piece : m_pieces)
            piece.chunk->forEachLine(piece.first, piece.count, &visit);
    }

    // Lines that follow one another in the bytes they were read from, for
    // writing them out: `bytes` holds them with their line ends, and a run
    // whose lines all end in CR LF (and, when allHaveBar, all hold a "|") is
    // already as a save writes it, so a file saved as it was read is
    // written in a few large copies.
    struct Run
    {
        std::string_view bytes;
        bool crLfOnly = false;
        bool allHaveBar = false;
        const LinkLines *lines = nullptr;
        size_t piece = 0;

        // Calls `visit(line)` with each line of the run, its end left out.
        template<typename Visit>
        void forEachLine(Visit visit) const
        {
            const Piece &of = lines->m_pieces[piece];
            auto line = [&visit](std::string_view text, size_t) { visit(text); };
            of.chunk->forEachLine(of.first, of.count, &line);
        }
    };

    // Calls `visit(run)` with every run of lines in order.
    template<typename Visit>
    void forEachRun(Visit visit) const
    {
        for (size_t i = 0; i < m_pieces.size(); ++i) {
            const Piece &piece = m_pieces[i];
            const Chunk &chunk = *piece.chunk;
            const char *begin = chunk.startOf(piece.first);
            const char *end = piece.first + piece.count == chunk.lines ? chunk.end()
                                                                         : chunk.startOf(piece.first + piece.count);
            visit(Run{std::string_view(begin, size_t(end - begin)), chunk.crLfOnly, chunk.allHaveBar, this, i});
        }
    }

private:
    // Bytes that are never changed once made, and where every 32nd of their
    // lines starts.
    struct Chunk
    {
        static constexpr qsizetype Stride = 32;
        QByteArray bytes;
        qsizetype lines = 0;
        std::vector<quint32> starts; // of lines 0, Stride, 2 * Stride, ...
        bool crLfOnly = false;     // every line, the last too, ends with CR LF
        bool allHaveBar = false;   // every line holds a "|"

        const char *end() const { return bytes.constData() + bytes.size(); }
        const char *startOf(qsizetype line) const;
        // Where the line that starts at `start` ends, and in *separator
        // where its first "|" stands in it (npos for none).
        const char *lineEnd(const char *start, size_t *separator) const;
        const char *nextLine(const char *lineEnd) const;
        // Calls (*visit)(line, separator) with lines [first, first + count),
        // split in one pass as the file was.
        template<typename Visit>
        void forEachLine(qsizetype first, qsizetype count, Visit *visit) const
        {
            forEachLine(first, count, [](void *context, std::string_view line, size_t separator) {
                (*static_cast<Visit *>(context))(line, separator);
            }, visit);
        }
        using LineVisit = void (*)(void *context, std::string_view line, size_t separator);
        void forEachLine(qsizetype first, qsizetype count, LineVisit visit, void *context) const;
    };
    // Lines [first, first + count) of a chunk.
    struct Piece
    {
        std::shared_ptr<const Chunk> chunk;
        qsizetype first = 0;
        qsizetype count = 0;
    };
    // The line at() last read.
    struct Cursor
    {
        qsizetype row = -1;
        size_t piece = 0;
        qsizetype line = 0; // in its chunk
        const char *start = nullptr;
        const char *end = nullptr;
        size_t separator = std::string_view::npos;
    };

    // The piece holding row i, and i's index within it.
    size_t pieceOf(qsizetype i, qsizetype *within) const;
    void moveCursor(qsizetype i) const;
    void countRows();
    void pushBack(Piece piece);

    std::vector<Piece> m_pieces;
    std::vector<qsizetype> m_firstRows; // of each piece
    qsizetype m_count = 0;
    mutable Cursor m_cursor;
};
