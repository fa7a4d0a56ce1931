#include "linkmatch.h"

#include "utf8check.h"

#include <cstdint>
#include <cstring>

namespace {

char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c;
}

// How common a character is in links, roughly: the search looks for the
// needle's rarest character first, so a common letter does not stop it at
// every other byte.
int commonness(char c)
{
    static constexpr std::string_view byUse = "etaoinsrhldcumfpgwybvkxjqz";
    // Between words and in every URL: more common than any letter.
    if (c == ' ' || c == '/' || c == '.' || c == ':')
        return 30;
    const size_t rank = byUse.find(c);
    return rank == std::string_view::npos ? 0 : int(byUse.size() - rank);
}

} // namespace

LinkMatcher::LinkMatcher(const QString &text)
    : m_text(text)
{
    const QByteArray bytes = EncodeLinkText(text);
    if (text.isEmpty() || !IsAscii({bytes.constData(), size_t(bytes.size())}))
        return;
    m_ascii = bytes.toLower();
    for (qsizetype i = 1; i < m_ascii.size(); ++i) {
        if (commonness(m_ascii.at(i)) < commonness(m_ascii.at(m_pivot)))
            m_pivot = i;
    }
    m_lower = m_ascii.at(m_pivot);
    m_upper = (m_lower >= 'a' && m_lower <= 'z') ? char(m_lower - ('a' - 'A')) : m_lower;
}

qsizetype LinkMatcher::asciiIndexIn(std::string_view haystack) const
{
    const size_t length = size_t(m_ascii.size());
    if (length > haystack.size())
        return -1;
    // The pivot can only sit where the whole needle still fits around it.
    const char *const begin = haystack.data();
    const char *p = begin + m_pivot;
    const char *const end = begin + (haystack.size() - length) + size_t(m_pivot) + 1;
    while (p < end) {
        const size_t left = size_t(end - p);
        const char *hit = static_cast<const char *>(std::memchr(p, m_lower, left));
        if (m_upper != m_lower) {
            const char *other = static_cast<const char *>(std::memchr(p, m_upper, hit ? size_t(hit - p) : left));
            if (other)
                hit = other;
        }
        if (!hit)
            return -1;
        const char *start = hit - m_pivot;
        size_t k = 0;
        while (k < length && asciiLower(start[k]) == m_ascii.at(qsizetype(k)))
            ++k;
        if (k == length)
            return qsizetype(start - begin);
        p = hit + 1;
    }
    return -1;
}

bool LinkMatcher::matches(std::string_view description, std::string_view url, LinkEncoding encoding) const
{
    if (m_text.isEmpty())
        return true;
    if (!m_ascii.isEmpty()) {
        if (foundInAscii(description) || foundInAscii(url))
            return true;
        // Only other text can still match: a letter outside ASCII may fold
        // to an ASCII one.
        if (IsAscii(description) && IsAscii(url))
            return false;
    }
    return DecodeLinkText(description, encoding).contains(m_text, Qt::CaseInsensitive)
           || DecodeLinkText(url, encoding).contains(m_text, Qt::CaseInsensitive);
}

qsizetype LinkMatcher::indexIn(std::string_view value, LinkEncoding encoding, QChar *before) const
{
    if (before)
        *before = QChar();
    if (m_text.isEmpty())
        return 0;
    if (!m_ascii.isEmpty() && IsAscii(value)) {
        const qsizetype at = asciiIndexIn(value);
        if (before && at > 0)
            *before = QLatin1Char(value[size_t(at - 1)]);
        return at;
    }
    const QString text = DecodeLinkText(value, encoding);
    const qsizetype at = text.indexOf(m_text, 0, Qt::CaseInsensitive);
    if (before && at > 0)
        *before = text.at(at - 1);
    return at;
}
