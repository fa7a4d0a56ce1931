#include "controlcharacters.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// U+0080..U+009F in UTF-8: 0xC2, then 0x80..0x9F.
constexpr unsigned char C1Lead = 0xC2;

bool isC1Second(unsigned char c)
{
    return (c & 0xE0) == 0x80;
}

bool isSingleByteControl(unsigned char c)
{
    return c < 0x20 || c == 0x7F;
}

// The length of the control character at `at`, or 0.
size_t controlLengthAt(std::string_view utf8, size_t at)
{
    const auto c = static_cast<unsigned char>(utf8[at]);
    if (isSingleByteControl(c))
        return 1;
    if (c == C1Lead && at + 1 < utf8.size() && isC1Second(static_cast<unsigned char>(utf8[at + 1])))
        return 2;
    return 0;
}

} // namespace

bool HasControlCharacter(std::string_view utf8)
{
    const size_t size = utf8.size();
#ifdef __SSE2__
    // Sixteen bytes at a time: most values have no control character, and
    // most are ASCII. A signed compare finds C0 bytes and every byte from
    // 0x80 at once; only a block with those is looked at for C1 lead bytes.
    // A lead byte also starts U+00A0..U+00BF (a no-break space, "©", "°"),
    // so a value with one is looked at again byte by byte.
    if (size >= 16) {
        const char *const p = utf8.data();
        const auto flagged = [](const char *at) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
            const __m128i del = _mm_cmpeq_epi8(x, _mm_set1_epi8(0x7F));
            if (_mm_movemask_epi8(_mm_or_si128(_mm_cmplt_epi8(x, _mm_set1_epi8(0x20)), del)) == 0)
                return false;
            const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(x, _mm_set1_epi8(0x1F)), x);
            const __m128i lead = _mm_cmpeq_epi8(x, _mm_set1_epi8(char(C1Lead)));
            return _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(low, del), lead)) != 0;
        };
        bool clean = true;
        size_t at = 0;
        for (; at + 16 <= size; at += 16) {
            if (flagged(p + at)) {
                clean = false;
                break;
            }
        }
        // The last bytes, in a block that overlaps the one before.
        if (clean && at < size)
            clean = !flagged(p + size - 16);
        if (clean)
            return false;
    }
#endif
    for (size_t at = 0; at < size; ++at) {
        if (controlLengthAt(utf8, at) != 0)
            return true;
    }
    return false;
}

QByteArray ShownControlCharacters(std::string_view utf8)
{
    QByteArray shown;
    shown.reserve(qsizetype(utf8.size()) + 8);
    for (size_t at = 0; at < utf8.size();) {
        const size_t length = controlLengthAt(utf8, at);
        if (length == 0)
            shown.append(utf8[at]);
        else if (utf8[at] == '\t')
            shown.append(' ');
        else
            shown.append("\xEF\xBF\xBD");
        at += length == 0 ? 1 : length;
    }
    return shown;
}
