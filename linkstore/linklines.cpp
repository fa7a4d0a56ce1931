#include "linklines.h"

#include <algorithm>
#include <cstring>

namespace {

// Where the line that starts at `p` ends: at the first CR or LF, or at `end`.
const char *lineEndFrom(const char *p, const char *end)
{
    const char *lf = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
    const char *stop = lf ? lf : end;
    const char *cr = static_cast<const char *>(std::memchr(p, '\r', size_t(stop - p)));
    return cr ? cr : stop;
}

} // namespace

std::string_view LinkLines::Chunk::lineAt(const char *p, const char *end)
{
    return {p, size_t(lineEndFrom(p, end) - p)};
}

const char *LinkLines::Chunk::nextLine(const char *lineEnd, const char *end)
{
    if (lineEnd < end && *lineEnd == '\r')
        ++lineEnd;
    if (lineEnd < end && *lineEnd == '\n')
        ++lineEnd;
    return lineEnd;
}

const char *LinkLines::Chunk::startOf(qsizetype line) const
{
    const char *p = bytes.constData() + starts[size_t(line / Stride)];
    for (qsizetype skip = line % Stride; skip > 0; --skip)
        p = nextLine(lineEndFrom(p, end()), end());
    return p;
}

LinkLines LinkLines::split(QByteArray bytes, qsizetype start)
{
    auto chunk = std::make_shared<Chunk>();
    const char *const begin = bytes.constData();
    const char *const end = begin + bytes.size();
    // memchr scans far faster than a loop over bytes; the next LF is kept
    // between lines so that a file of lone CRs is still read in one pass.
    const char *nextLf = nullptr;
    for (const char *p = begin + start; p < end;) {
        if (chunk->lines % Chunk::Stride == 0)
            chunk->starts.push_back(p - begin);
        ++chunk->lines;
        if (!nextLf || nextLf < p) {
            nextLf = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
            if (!nextLf)
                nextLf = end;
        }
        const char *cr = static_cast<const char *>(std::memchr(p, '\r', size_t(nextLf - p)));
        p = Chunk::nextLine(cr ? cr : nextLf, end);
    }
    chunk->starts.shrink_to_fit();
    chunk->bytes = std::move(bytes);

    LinkLines lines;
    if (chunk->lines > 0)
        lines.pushBack({chunk, 0, chunk->lines});
    return lines;
}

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
    const auto after = std::upper_bound(m_firstRows.begin(), m_firstRows.end(), i);
    const auto piece = size_t(after - m_firstRows.begin()) - 1;
    *within = i - m_firstRows[piece];
    return piece;
}

std::string_view LinkLines::at(qsizetype i) const
{
    Q_ASSERT(i >= 0 && i < m_count);
    const Piece *piece = nullptr;
    if (m_cursor.row >= 0 && (i == m_cursor.row || i == m_cursor.row + 1)) {
        piece = &m_pieces[m_cursor.piece];
        if (i == m_cursor.row + 1) {
            const qsizetype within = i - m_firstRows[m_cursor.piece];
            if (within < piece->count) {
                m_cursor.start = Chunk::nextLine(m_cursor.start + Chunk::lineAt(m_cursor.start, piece->chunk->end()).size(),
                                                 piece->chunk->end());
            } else {
                ++m_cursor.piece;
                piece = &m_pieces[m_cursor.piece];
                m_cursor.start = piece->chunk->startOf(piece->first);
            }
            m_cursor.row = i;
        }
    } else {
        qsizetype within = 0;
        m_cursor.piece = pieceOf(i, &within);
        piece = &m_pieces[m_cursor.piece];
        m_cursor.start = piece->chunk->startOf(piece->first + within);
        m_cursor.row = i;
    }
    return Chunk::lineAt(m_cursor.start, piece->chunk->end());
}

void LinkLines::insert(qsizetype i, std::string_view line)
{
    Q_ASSERT(i >= 0 && i <= m_count);
    Q_ASSERT(line.find_first_of("\r\n") == std::string_view::npos);
    auto chunk = std::make_shared<Chunk>();
    chunk->bytes = QByteArray(line.data(), qsizetype(line.size()));
    chunk->lines = 1;
    chunk->starts = {0};
    const Piece added{std::move(chunk), 0, 1};
    if (i == m_count) {
        pushBack(added);
        return;
    }
    {
        qsizetype within = 0;
        const size_t at = pieceOf(i, &within);
        if (within == 0) {
            m_pieces.insert(m_pieces.begin() + qsizetype(at), added);
        } else {
            Piece tail = m_pieces[at];
            tail.first += within;
            tail.count -= within;
            m_pieces[at].count = within;
            m_pieces.insert(m_pieces.begin() + qsizetype(at) + 1, {added, tail});
        }
    }
    countRows();
}

void LinkLines::removeAt(qsizetype i)
{
    Q_ASSERT(i >= 0 && i < m_count);
    qsizetype within = 0;
    const size_t at = pieceOf(i, &within);
    Piece &piece = m_pieces[at];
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
