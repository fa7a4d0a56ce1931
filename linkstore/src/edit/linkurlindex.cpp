#include "linkurlindex.h"

#include "urlcomparison.h"

LinkUrlIndex::LinkUrlIndex(const LinkEntries &entries)
{
    m_rows.reserve(entries.count());
    // Backwards, as insert() keeps the last of equal keys and the first row
    // must win.
    for (qsizetype row = entries.count() - 1; row >= 0; --row)
        m_rows.insert(ComparableUrl(entries.url(row), entries.encoding), int(row));
}

int LinkUrlIndex::find(const QString &url) const
{
    return m_rows.value(ComparableUrl(url), -1);
}

void LinkUrlIndex::add(const QString &url, int row)
{
    const QString key = ComparableUrl(url);
    if (!m_rows.contains(key))
        m_rows.insert(key, row);
}
