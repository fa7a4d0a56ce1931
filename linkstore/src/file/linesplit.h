#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

// The line ends ('\r', '\n') and separators ('|') of some bytes, in order,
// thirty-two bytes looked at a time: a line costs a few steps, not a search
// per character sought (README, Benchmark: a tenth fewer instructions than
// memchr for each when splitting a million links).
class LineMarks
{
public:
    LineMarks(const char *begin, const char *end) : m_block(begin), m_end(end) { load(); }

    // The next mark after the previous one, or null at the end.
    const char *next()
    {
        while (m_mask == 0) {
            m_block += Width;
            if (m_block >= m_end)
                return nullptr;
            load();
        }
        const int bit = std::countr_zero(m_mask);
        m_mask &= m_mask - 1;
        return m_block + bit;
    }

    // Forgets the marks before `p`, which is at most one past the last.
    void skipTo(const char *p)
    {
        if (p >= m_block + Width) {
            m_block += Width;
            if (m_block < m_end)
                load();
            else
                m_mask = 0;
        }
        const auto offset = unsigned(p - m_block);
        m_mask &= offset >= 32 ? 0u : ~0u << offset;
    }

private:
    static constexpr int Width = 32;

#ifdef __SSE2__
    static unsigned marksIn16(const char *p)
    {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const __m128i marks = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')),
                                                        _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r'))),
                                           _mm_cmpeq_epi8(bytes, _mm_set1_epi8('|')));
        return unsigned(_mm_movemask_epi8(marks));
    }
#endif

    void load()
    {
#ifdef __SSE2__
        if (m_end - m_block >= Width) {
            m_mask = marksIn16(m_block) | marksIn16(m_block + 16) << 16;
            return;
        }
#endif
        m_mask = 0;
        const int size = int(std::min<std::ptrdiff_t>(Width, m_end - m_block));
        for (int i = 0; i < size; ++i) {
            const char c = m_block[i];
            if (c == '\n' || c == '\r' || c == '|')
                m_mask |= 1u << i;
        }
    }

    const char *m_block;
    const char *m_end;
    unsigned m_mask = 0;
};

// The one rule for where the lines of a links file end: at CR LF, LF or a
// lone CR. Calls `visit(start, end, bar, next)` for each line of
// [begin, stop) whose end is there: `end` where its line end stands, `bar`
// its first "|" or null, `next` where the next line starts. Returns where
// the rest starts: a line whose end is not there yet, or whose CR is the
// last byte (an LF may follow it). At the end of a file, that rest is the
// last line, its CR, if any, a lone one.
template<typename Visit>
const char *SplitLines(const char *begin, const char *stop, Visit visit)
{
    LineMarks marks(begin, stop);
    const char *p = begin;
    const char *bar = nullptr;
    while (const char *mark = marks.next()) {
        if (*mark == '|') {
            if (!bar)
                bar = mark;
            continue;
        }
        const char *next = mark + 1;
        if (*mark == '\r') {
            if (next == stop)
                return p;
            if (*next == '\n') {
                ++next;
                marks.skipTo(next);
            }
        }
        visit(p, mark, bar, next);
        p = next;
        bar = nullptr;
    }
    return p;
}

// Where the line that starts at `p` ends (its CR or LF, else `stop`), with
// its first "|" in *bar, null for none: one line of what SplitLines() finds.
inline const char *FindLineEnd(const char *p, const char *stop, const char **bar)
{
    LineMarks marks(p, stop);
    *bar = nullptr;
    while (const char *mark = marks.next()) {
        if (*mark != '|')
            return mark;
        if (!*bar)
            *bar = mark;
    }
    return stop;
}

// Where the line `count` lines after the one at `p` starts, or `stop`.
inline const char *SkipLines(const char *p, const char *stop, std::ptrdiff_t count)
{
    LineMarks marks(p, stop);
    while (count > 0) {
        const char *mark = marks.next();
        if (!mark)
            return stop;
        if (*mark == '|')
            continue;
        p = mark + 1;
        if (*mark == '\r' && p < stop && *p == '\n') {
            ++p;
            marks.skipTo(p);
        }
        --count;
    }
    return p;
}
