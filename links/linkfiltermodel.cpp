#include "linkfiltermodel.h"

#include "linklistmodel.h"
#include "linktext.h"

#include <cstdint>
#include <cstring>
#include <string_view>

namespace {

char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c;
}

// Eight bytes at a time: a row of ASCII costs a few loads, not a byte loop.
bool isAscii(std::string_view bytes)
{
    const char *p = bytes.data();
    size_t left = bytes.size();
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

// How common a character is in links, roughly: the search looks for the
// needle's rarest character first, so a common letter does not stop it at
// every other byte.
int commonness(char c)
{
    static constexpr std::string_view byUse = "etaoinsrhldcumfpgwybvkxjqz";
    if (c == '/' || c == '.' || c == ':')
        return 30;
    const size_t rank = byUse.find(c);
    return rank == std::string_view::npos ? 0 : int(byUse.size() - rank);
}

} // namespace

LinkFilterModel::AsciiNeedle::AsciiNeedle(QByteArray folded)
    : text(std::move(folded))
{
    for (qsizetype i = 1; i < text.size(); ++i) {
        if (commonness(text.at(i)) < commonness(text.at(pivot)))
            pivot = i;
    }
    lower = text.at(pivot);
    upper = (lower >= 'a' && lower <= 'z') ? char(lower - ('a' - 'A')) : lower;
}

bool LinkFilterModel::AsciiNeedle::foundIn(std::string_view haystack) const
{
    const size_t length = size_t(text.size());
    if (length > haystack.size())
        return false;
    // The pivot can only sit where the whole needle still fits around it.
    const char *const begin = haystack.data();
    const char *p = begin + pivot;
    const char *const end = begin + (haystack.size() - length) + size_t(pivot) + 1;
    while (p < end) {
        const size_t left = size_t(end - p);
        const char *hit = static_cast<const char *>(std::memchr(p, lower, left));
        if (upper != lower) {
            const char *other = static_cast<const char *>(std::memchr(p, upper, hit ? size_t(hit - p) : left));
            if (other)
                hit = other;
        }
        if (!hit)
            return false;
        const char *start = hit - pivot;
        size_t k = 0;
        while (k < length && asciiLower(start[k]) == text.at(qsizetype(k)))
            ++k;
        if (k == length)
            return true;
        p = hit + 1;
    }
    return false;
}


LinkFilterModel::LinkFilterModel(LinkListModel *links, QObject *parent)
    : QSortFilterProxyModel(parent)
    , m_links(links)
{
    setSourceModel(links);
    // Rows that shift make the saved flags wrong; they are only a shortcut.
    connect(links, &QAbstractItemModel::rowsAboutToBeInserted, this, &LinkFilterModel::forgetMatches);
    connect(links, &QAbstractItemModel::rowsAboutToBeRemoved, this, &LinkFilterModel::forgetMatches);
    connect(links, &QAbstractItemModel::rowsAboutToBeMoved, this, &LinkFilterModel::forgetMatches);
    connect(links, &QAbstractItemModel::modelAboutToBeReset, this, &LinkFilterModel::forgetMatches);
    connect(links, &QAbstractItemModel::dataChanged, this, &LinkFilterModel::forgetMatches);
}

void LinkFilterModel::setFilterText(const QString &text)
{
    const QString folded = text.toCaseFolded();
    const bool narrowing = !m_matches.empty() && !m_folded.isEmpty() && folded.contains(m_folded);
    m_text = text;
    m_folded = folded;
    const QByteArray bytes = EncodeLinkText(text);
    m_ascii.reset();
    if (!text.isEmpty() && isAscii({bytes.constData(), size_t(bytes.size())}))
        m_ascii = std::make_unique<AsciiNeedle>(bytes.toLower());

    const int rows = m_links->count();
    if (text.isEmpty()) {
        m_matches.clear();
    } else {
        if (!narrowing)
            m_matches.assign(size_t(rows), 1);
        for (int row = 0; row < rows; ++row) {
            if (m_matches[size_t(row)])
                m_matches[size_t(row)] = matches(row);
        }
    }

    // One relayout instead of a signal per hidden range of rows.
    m_useMatches = true;
    invalidate();
    rowCount();
    m_useMatches = false;
}

int LinkFilterModel::sourceRow(const QModelIndex &index) const
{
    return index.isValid() ? mapToSource(index).row() : -1;
}

QModelIndex LinkFilterModel::indexOfSourceRow(int row) const
{
    return row < 0 ? QModelIndex() : mapFromSource(m_links->index(row));
}

bool LinkFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    if (m_text.isEmpty())
        return true;
    if (m_useMatches && size_t(sourceRow) < m_matches.size())
        return m_matches[size_t(sourceRow)];
    return matches(sourceRow);
}

bool LinkFilterModel::matches(int row) const
{
    const std::string_view description = m_links->description(row);
    const std::string_view url = m_links->url(row);
    if (m_ascii) {
        if (m_ascii->foundIn(description) || m_ascii->foundIn(url))
            return true;
        // Only other text can still match: a letter outside ASCII may fold
        // to an ASCII one.
        if (isAscii(description) && isAscii(url))
            return false;
    }
    return m_links->text(description).contains(m_text, Qt::CaseInsensitive)
           || m_links->text(url).contains(m_text, Qt::CaseInsensitive);
}
