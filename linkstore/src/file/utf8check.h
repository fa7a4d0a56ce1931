#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

// Whether `bytes` are plain ASCII, which every encoding a links file has
// reads alike: sixteen bytes at a time where the processor can, so that a
// row costs a few loads, not a byte loop. Inline: the filter asks it of
// every row of the list at each keystroke.
inline bool IsAscii(std::string_view bytes)
{
    const char *p = bytes.data();
    size_t left = bytes.size();
#ifdef __SSE2__
    __m128i any = _mm_setzero_si128();
    for (; left >= 16; p += 16, left -= 16)
        any = _mm_or_si128(any, _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)));
    if (_mm_movemask_epi8(any) != 0)
        return false;
#endif
    for (; left >= 8; p += 8, left -= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        if (word & 0x8080808080808080u)
            return false;
    }
    for (; left > 0; ++p, --left) {
        if (static_cast<unsigned char>(*p) >= 0x80)
            return false;
    }
    return true;
}

// Whether bytes given piece by piece are UTF-8 as a whole, for a file read
// in pieces: a sequence cut between two pieces is checked once both are in.
class Utf8Check
{
public:
    void add(std::string_view piece);
    // After the last piece.
    bool isUtf8() const;
    // False once a piece showed it is not: the rest need not be read.
    bool mayBeUtf8() const { return m_valid; }

private:
    std::string m_pending; // a cut sequence, or a piece without ASCII
    bool m_valid = true;
};
