#include "linkurlindex.h"

LinkUrlIndex::LinkUrlIndex(const LinkEntries &entries)
{
    m_rows.reserve(entries.count());
    // Backwards, as insert() keeps the last of equal keys and the first row
    // must win.
    for (qsizetype row = entries.count() - 1; row >= 0; --row)
        m_rows.insert(entries.text(TrimmedBytes(entries.url(row))), int(row));
}

int LinkUrlIndex::find(const QString &url) const
{
    return m_rows.value(url.trimmed(), -1);
}

void LinkUrlIndex::add(const QString &url, int row)
{
    const QString key = url.trimmed();
    if (!m_rows.contains(key))
        m_rows.insert(key, row);
}
