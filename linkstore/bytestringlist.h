#pragma once

#include <QByteArray>

#include <string_view>
#include <vector>

// An ordered list of byte strings held as slices of one shared, read-only
// buffer (a whole file as read), plus a buffer of its own for strings added
// later. A million lines cost one allocation, not a million.
class ByteStringList
{
public:
    ByteStringList() = default;
    // The list shares `base` (no copy) and never writes to it.
    explicit ByteStringList(QByteArray base);

    qsizetype count() const { return qsizetype(m_slices.size()); }
    std::string_view at(qsizetype i) const;

    // Appends the bytes [offset, offset + length) of the base buffer.
    void appendSlice(qsizetype offset, qsizetype length);
    void insert(qsizetype i, std::string_view bytes);
    // Shares the bytes when they lie in the base buffer, copies them otherwise.
    void append(std::string_view bytes);
    void removeAt(qsizetype i);
    void reserve(qsizetype n) { m_slices.reserve(size_t(n)); }

private:
    // Offsets past the end of m_base point into m_added.
    struct Slice
    {
        qint64 offset;
        qint64 length;
    };

    QByteArray m_base;
    QByteArray m_added;
    std::vector<Slice> m_slices;
};
