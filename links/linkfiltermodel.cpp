#include "linkfiltermodel.h"

#include "linklistmodel.h"
#include "linktext.h"

#include <cstring>
#include <string_view>

namespace {

char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c;
}

bool isAscii(std::string_view bytes)
{
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

// Whether `haystack` contains `needle` (lower-case ASCII), ignoring ASCII case.
bool containsAsciiFolded(std::string_view haystack, std::string_view needle)
{
    if (needle.size() > haystack.size())
        return false;
    const char first = needle.front();
    const char firstUpper = (first >= 'a' && first <= 'z') ? char(first - ('a' - 'A')) : first;
    const char *p = haystack.data();
    const char *const last = haystack.data() + (haystack.size() - needle.size());
    while (p <= last) {
        // memchr is vectorised; looking for both cases beats a byte loop.
        const size_t left = size_t(last - p) + 1;
        const char *lower = static_cast<const char *>(std::memchr(p, first, left));
        const char *upper = first == firstUpper
                                ? nullptr
                                : static_cast<const char *>(std::memchr(p, firstUpper, lower ? size_t(lower - p) : left));
        const char *hit = upper ? upper : lower;
        if (!hit)
            return false;
        size_t k = 1;
        while (k < needle.size() && asciiLower(hit[k]) == needle[k])
            ++k;
        if (k == needle.size())
            return true;
        p = hit + 1;
    }
    return false;
}

} // namespace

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
    m_asciiFolded = isAscii({bytes.constData(), size_t(bytes.size())}) ? bytes.toLower() : QByteArray();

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
    if (!m_asciiFolded.isEmpty()) {
        const std::string_view needle(m_asciiFolded.constData(), size_t(m_asciiFolded.size()));
        if (containsAsciiFolded(description, needle) || containsAsciiFolded(url, needle))
            return true;
        // Only other text can still match: a letter outside ASCII may fold
        // to an ASCII one.
        if (isAscii(description) && isAscii(url))
            return false;
    }
    return DecodeLinkText(description).contains(m_text, Qt::CaseInsensitive)
           || DecodeLinkText(url).contains(m_text, Qt::CaseInsensitive);
}
