/*
 * Keeps a list of lines as pieces, each a run of lines inside a shared Chunk of bytes. split()
 * makes one chunk from a whole file, and insert() adds a one-line chunk. removeAt() trims or cuts
 * a piece, so an edit does not copy the file's bytes. m_firstRows holds each piece's first row for
 * a binary search. A cursor remembers the last row read, so reading rows in order steps forward
 * line by line.
 */
#include "linklines.h"

#include "linesplit.h"

#include <algorithm>
#include <cstring>

// Returns where the line ends: its CR, its LF, or the chunk's end. The first bar is given as an
// offset from `start`, or npos when there is none.
const char *LinkLines::Chunk::lineEnd(const char *start, size_t *separator) const
{
    const char *bar = nullptr;
    const char *found = FindLineEnd(start, end(), &bar);
    *separator = bar ? size_t(bar - start) : std::string_view::npos;
    return found;
}

// Steps over CR, LF or CR LF after `lineEnd`, stopping at the chunk's end, to reach the next
// line's start.
const char *LinkLines::Chunk::nextLine(const char *lineEnd) const
{
    const char *const stop = end();
    if (lineEnd < stop && *lineEnd == '\r')
        ++lineEnd;
    if (lineEnd < stop && *lineEnd == '\n')
        ++lineEnd;
    return lineEnd;
}

const char *LinkLines::Chunk::startOf(qsizetype line) const
{
    // starts holds the offset of every Stride-th line, so line / Stride picks a recorded start and
    // fewer than Stride lines are skipped from it.
    return SkipLines(bytes.constData() + starts[size_t(line / Stride)], end(), line % Stride);
}

void LinkLines::Chunk::forEachLine(qsizetype first, qsizetype count, LineVisit visit, void *context) const
{
    const char *const from = startOf(first);
    // When the range runs to the chunk's last line, it stops at end() so that a last line with no
    // line end is still visited.
    const char *const stop = first + count == lines ? end() : startOf(first + count);
    const auto each = [&](const char *p, const char *lineEnd, const char *bar, const char *) {
        visit(context, {p, size_t(lineEnd - p)}, bar ? size_t(bar - p) : std::string_view::npos);
    };
    const char *const rest = SplitLines(from, stop, each);
    // The last line: without an end, or a CR the split left for an LF that
    // may follow it.
    if (rest < stop) {
        // A final CR is not part of the line, and the bar is only searched for before it.
        const char *lineEnd = stop[-1] == '\r' ? stop - 1 : stop;
        each(rest, lineEnd, static_cast<const char *>(std::memchr(rest, '|', size_t(lineEnd - rest))), stop);
    }
}

LinkLines LinkLines::split(QByteArray bytes, qsizetype start)
{
    auto chunk = std::make_shared<Chunk>();
    const char *const begin = bytes.constData();
    const char *const end = begin + bytes.size();
    std::vector<quint32> &starts = chunk->starts;
    qsizetype count = 0;
    bool crLfOnly = true;
    bool allHaveBar = true;
    // Records a start every Stride lines. crLfOnly stays true only while each line's next start is
    // two bytes past its end, that is CR LF. A lone CR or LF gives one byte, and a last line with
    // no end gives zero.
    const auto add = [&](const char *p, const char *lineEnd, const char *bar, const char *next) {
        if (count % Chunk::Stride == 0)
            starts.push_back(quint32(p - begin));
        ++count;
        crLfOnly = crLfOnly && next == lineEnd + 2;
        allHaveBar = allHaveBar && bar;
    };
    // Splitting begins after a byte-order mark, but the offsets are from the array's first byte,
    // so startOf() finds lines past the mark.
    const char *const rest = SplitLines(begin + start, end, add);
    // The last line, without an end or with a lone CR.
    if (rest < end) {
        const char *lineEnd = end[-1] == '\r' ? end - 1 : end;
        add(rest, lineEnd, static_cast<const char *>(std::memchr(rest, '|', size_t(lineEnd - rest))), end);
    }
    starts.shrink_to_fit();
    chunk->lines = count;
    chunk->crLfOnly = crLfOnly;
    chunk->allHaveBar = allHaveBar;
    chunk->bytes = std::move(bytes);

    LinkLines lines;
    // An empty file gives no pieces rather than a piece of zero lines.
    if (count > 0)
        lines.pushBack({chunk, 0, count});
    return lines;
}

// Rebuilds the first row of every piece as running sums, for example counts {10, 1, 5} give {0,
// 10, 11} and 16 rows. The cursor is reset because its piece index may now point elsewhere.
void LinkLines::countRows()
{
    m_firstRows.resize(m_pieces.size());
    qsizetype row = 0;
    for (size_t i = 0; i < m_pieces.size(); ++i) {
        m_firstRows[i] = row;
        row += m_pieces[i].count;
    }
    m_count = row;
    m_cursor = {};
}

void LinkLines::pushBack(Piece piece)
{
    // Appending, as an import does line after line, needs no recount.
    m_firstRows.push_back(m_count);
    m_count += piece.count;
    m_pieces.push_back(std::move(piece));
}

size_t LinkLines::pieceOf(qsizetype i, qsizetype *within) const
{
    // The last piece whose first row is at most `i` holds it. With first rows {0, 10, 11}, i = 10
    // finds piece 1 at offset 0.
    const auto after = std::upper_bound(m_firstRows.begin(), m_firstRows.end(), i);
    const auto piece = size_t(after - m_firstRows.begin()) - 1;
    *within = i - m_firstRows[piece];
    return piece;
}

void LinkLines::moveCursor(qsizetype i) const
{
    Q_ASSERT(i >= 0 && i < m_count);
    // Fast path: the row right after the last one read, still in the same piece, starts right
    // after that row's end.
    const bool next = m_cursor.row >= 0 && i == m_cursor.row + 1;
    const Piece *piece = next ? &m_pieces[m_cursor.piece] : nullptr;
    if (piece && i - m_firstRows[m_cursor.piece] < piece->count) {
        m_cursor.start = piece->chunk->nextLine(m_cursor.end);
        ++m_cursor.line;
    } else {
        qsizetype within = 0;
        m_cursor.piece = pieceOf(i, &within);
        piece = &m_pieces[m_cursor.piece];
        m_cursor.line = piece->first + within;
        m_cursor.start = piece->chunk->startOf(m_cursor.line);
    }
    // The cursor keeps the line's end and first bar, so the same row needs no new search.
    m_cursor.end = piece->chunk->lineEnd(m_cursor.start, &m_cursor.separator);
    m_cursor.row = i;
}

void LinkLines::insert(qsizetype i, std::string_view line)
{
    Q_ASSERT(i >= 0 && i <= m_count);
    // A chunk's lines are found by splitting on CR and LF, so the inserted text must hold neither.
    Q_ASSERT(line.find_first_of("\r\n") == std::string_view::npos);
    auto chunk = std::make_shared<Chunk>();
    chunk->bytes = QByteArray(line.data(), qsizetype(line.size()));
    chunk->lines = 1;
    chunk->starts = {0};
    // The new chunk's bytes carry no line end, so it is not marked as CR LF lines.
    chunk->crLfOnly = false;
    const Piece added{std::move(chunk), 0, 1};
    if (i == m_count) {
        pushBack(added);
        return;
    }
    qsizetype within = 0;
    const size_t at = pieceOf(i, &within);
    // Inserting at a piece's first row goes before it. Otherwise the piece is cut around the new
    // line: {first 0, count 5} at offset 2 becomes {0, 2}, the new line, then {2, 3}. Both parts
    // share the chunk.
    if (within == 0) {
        m_pieces.insert(m_pieces.begin() + qsizetype(at), added);
    } else {
        Piece tail = m_pieces[at];
        tail.first += within;
        tail.count -= within;
        m_pieces[at].count = within;
        m_pieces.insert(m_pieces.begin() + qsizetype(at) + 1, {added, tail});
    }
    countRows();
}

void LinkLines::removeAt(qsizetype i)
{
    Q_ASSERT(i >= 0 && i < m_count);
    qsizetype within = 0;
    const size_t at = pieceOf(i, &within);
    Piece &piece = m_pieces[at];
    // A one-line piece goes away, and a first or last line is trimmed off its piece. A line in the
    // middle cuts the piece: {first 0, count 5} without offset 2 becomes {0, 2} and {3, 2}.
    if (piece.count == 1) {
        m_pieces.erase(m_pieces.begin() + qsizetype(at));
    } else if (within == 0) {
        ++piece.first;
        --piece.count;
    } else if (within == piece.count - 1) {
        --piece.count;
    } else {
        Piece tail = piece;
        tail.first += within + 1;
        tail.count -= within + 1;
        piece.count = within;
        m_pieces.insert(m_pieces.begin() + qsizetype(at) + 1, tail);
    }
    countRows();
}
