#include "linkrecords.h"

#include <QJsonDocument>

#include <cerrno>
#include <charconv>
#include <cstring>

#include <unistd.h>

namespace {

constexpr qsizetype FlushAt = 1 << 20;

void writeOut(const QByteArray &bytes)
{
    const char *p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(STDOUT_FILENO, p, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return; // a closed pipe: the reader has what it wanted
        }
        p += written;
        left -= written;
    }
}

// Whether any byte is a control character (below 0x20, or DEL), eight at a
// time: most values have none and are copied whole.
bool hasControl(std::string_view bytes)
{
    const char *p = bytes.data();
    size_t left = bytes.size();
    for (; left >= 8; p += 8, left -= 8) {
        quint64 word;
        std::memcpy(&word, p, 8);
        const quint64 below20 = (word - 0x2020202020202020ull) & ~word;
        const quint64 del = word ^ 0x7F7F7F7F7F7F7F7Full;
        const quint64 isDel = (del - 0x0101010101010101ull) & ~del;
        if ((below20 | isDel) & 0x8080808080808080ull)
            return true;
    }
    for (; left > 0; ++p, --left) {
        const auto c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c == 0x7F)
            return true;
    }
    return false;
}

void appendCleaned(QByteArray *out, std::string_view utf8)
{
    if (!hasControl(utf8)) {
        out->append(utf8.data(), qsizetype(utf8.size()));
        return;
    }
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\t')
            out->append(' ');
        else if (byte < 0x20 || byte == 0x7F)
            out->append("\xEF\xBF\xBD");
        else
            out->append(c);
    }
}

} // namespace

QByteArray RecordField(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    QByteArray field;
    appendCleaned(&field, {utf8.constData(), size_t(utf8.size())});
    return field;
}

QJsonObject LinkJson(qsizetype row, const QString &description, const QString &url)
{
    return QJsonObject{{QStringLiteral("index"), qint64(row)},
                       {QStringLiteral("description"), description},
                       {QStringLiteral("url"), url}};
}

LinkRecordWriter::LinkRecordWriter(Format format)
    : m_format(format)
{
    m_buffer.reserve(FlushAt + 4096);
    if (m_format == Format::Json)
        m_buffer.append('[');
}

LinkRecordWriter::~LinkRecordWriter()
{
    finish();
}

void LinkRecordWriter::appendText(std::string_view value, LinkEncoding encoding)
{
    // A UTF-8 file's values are UTF-8 already; only Windows-1252 ones are
    // read into text first.
    if (encoding == LinkEncoding::Utf8) {
        appendCleaned(&m_buffer, value);
        return;
    }
    const QByteArray utf8 = DecodeLinkText(value, encoding).toUtf8();
    appendCleaned(&m_buffer, {utf8.constData(), size_t(utf8.size())});
}

void LinkRecordWriter::write(qsizetype row, std::string_view description, std::string_view url,
                             LinkEncoding encoding)
{
    if (m_format == Format::Json) {
        m_buffer.append(m_count == 0 ? "\n" : ",\n");
        m_buffer.append(QJsonDocument(LinkJson(row, DecodeLinkText(description, encoding),
                                               DecodeLinkText(url, encoding)))
                            .toJson(QJsonDocument::Compact));
    } else {
        char number[24];
        const auto end = std::to_chars(number, number + sizeof number, row).ptr;
        m_buffer.append(number, qsizetype(end - number)).append('\t');
        appendText(description, encoding);
        m_buffer.append('\t');
        appendText(url, encoding);
        m_buffer.append('\n');
    }
    ++m_count;
    flushIfFull();
}

void LinkRecordWriter::flushIfFull()
{
    if (m_buffer.size() >= FlushAt) {
        writeOut(m_buffer);
        m_buffer.resize(0); // keeps its room
    }
}

void LinkRecordWriter::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    if (m_format == Format::Json)
        m_buffer.append(m_count == 0 ? "]\n" : "\n]\n");
    writeOut(m_buffer);
    m_buffer.clear();
}
