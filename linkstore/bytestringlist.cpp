#include "bytestringlist.h"

#include <cstdint>
#include <utility>

ByteStringList::ByteStringList(QByteArray base)
    : m_base(std::move(base))
{
}

std::string_view ByteStringList::at(qsizetype i) const
{
    const Slice &slice = m_slices.at(size_t(i));
    if (slice.offset < m_base.size())
        return {m_base.constData() + slice.offset, size_t(slice.length)};
    return {m_added.constData() + (slice.offset - m_base.size()), size_t(slice.length)};
}

void ByteStringList::appendSlice(qsizetype offset, qsizetype length)
{
    Q_ASSERT(offset >= 0 && length >= 0 && offset + length <= m_base.size());
    m_slices.push_back({offset, length});
}

void ByteStringList::append(std::string_view bytes)
{
    const auto base = reinterpret_cast<std::uintptr_t>(m_base.constData());
    const auto first = reinterpret_cast<std::uintptr_t>(bytes.data());
    if (first >= base && first + bytes.size() <= base + size_t(m_base.size()))
        appendSlice(qsizetype(first - base), qsizetype(bytes.size()));
    else
        insert(count(), bytes);
}

void ByteStringList::insert(qsizetype i, std::string_view bytes)
{
    Q_ASSERT(i >= 0 && i <= count());
    const qint64 offset = m_base.size() + m_added.size();
    m_added.append(bytes.data(), qsizetype(bytes.size()));
    m_slices.insert(m_slices.begin() + i, Slice{offset, qint64(bytes.size())});
}

void ByteStringList::removeAt(qsizetype i)
{
    m_slices.erase(m_slices.begin() + i);
}
