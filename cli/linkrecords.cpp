#include "linkrecords.h"

#include "controlcharacters.h"
#include "standardoutput.h"

#include <QJsonDocument>

#include <algorithm>

#include <charconv>
#include <cstring>

namespace {

// Small enough to stay in the cache and to cost few page faults when first
// written.
constexpr size_t BufferSize = 128 * 1024;

} // namespace

std::string_view RowNumber::of(qsizetype row)
{
    // Rows mostly come one after the other: counting on in decimal is
    // cheaper than writing each number anew.
    if (row == m_row + 1 && m_row >= 0) {
        char *digit = m_digits + sizeof m_digits;
        while (digit > m_first && digit[-1] == '9')
            *--digit = '0';
        if (digit == m_first)
            *--m_first = '1';
        else
            ++digit[-1];
    } else {
        char *const end = m_digits + sizeof m_digits;
        char text[24];
        const char *const last = std::to_chars(text, text + sizeof text, row).ptr;
        m_first = end - (last - text);
        std::memcpy(m_first, text, size_t(last - text));
    }
    m_row = row;
    return {m_first, size_t(m_digits + sizeof m_digits - m_first)};
}

QByteArray RecordField(const QString &text)
{
    const QByteArray field = text.toUtf8();
    const std::string_view bytes(field.constData(), size_t(field.size()));
    return HasControlCharacter(bytes) ? ShownControlCharacters(bytes) : field;
}

QJsonObject LinkJson(qsizetype row, const QString &description, const QString &url)
{
    return QJsonObject{{QStringLiteral("index"), qint64(row)},
                       {QStringLiteral("description"), description},
                       {QStringLiteral("url"), url}};
}

LinkRecordWriter::LinkRecordWriter(Format format)
    : m_format(format)
    , m_buffer(new char[BufferSize])
{
    if (m_format == Format::Json)
        append("[");
}

LinkRecordWriter::~LinkRecordWriter()
{
    finish();
}

void LinkRecordWriter::append(std::string_view bytes)
{
    if (m_used + bytes.size() > BufferSize) {
        flush();
        if (bytes.size() > BufferSize) {
            WriteStandardOutput(bytes);
            return;
        }
    }
    // std::copy, not memcpy: an empty view may have no data at all.
    std::copy(bytes.begin(), bytes.end(), m_buffer.get() + m_used);
    m_used += bytes.size();
}

void LinkRecordWriter::appendCleaned(std::string_view utf8)
{
    if (!HasControlCharacter(utf8)) {
        append(utf8);
        return;
    }
    const QByteArray shown = ShownControlCharacters(utf8);
    append({shown.constData(), size_t(shown.size())});
}

void LinkRecordWriter::appendText(std::string_view value, LinkEncoding encoding)
{
    // A UTF-8 file's values are UTF-8 already; only Windows-1252 ones are
    // read into text first.
    if (encoding == LinkEncoding::Utf8) {
        appendCleaned(value);
        return;
    }
    const QByteArray utf8 = DecodeLinkText(value, encoding).toUtf8();
    appendCleaned({utf8.constData(), size_t(utf8.size())});
}

void LinkRecordWriter::write(qsizetype row, std::string_view description, std::string_view url,
                             LinkEncoding encoding)
{
    if (m_format == Format::Json) {
        append(m_count == 0 ? "\n" : ",\n");
        const QByteArray object = QJsonDocument(LinkJson(row, DecodeLinkText(description, encoding),
                                                         DecodeLinkText(url, encoding)))
                                      .toJson(QJsonDocument::Compact);
        append({object.constData(), size_t(object.size())});
    } else if (!writePlain(row, description, url, encoding)) {
        char number[24];
        char *const end = std::to_chars(number, number + sizeof number - 1, row).ptr;
        *end = '\t';
        append({number, size_t(end + 1 - number)});
        appendText(description, encoding);
        append("\t");
        appendText(url, encoding);
        append("\n");
    }
    ++m_count;
}

bool LinkRecordWriter::writePlain(qsizetype row, std::string_view description, std::string_view url,
                                  LinkEncoding encoding)
{
    // Most records: UTF-8 values without a control character, copied whole
    // into the buffer in one go. Read from one line of the file, the two
    // values are one run of bytes with the "|" between them.
    const bool oneRun = url.data() == description.data() + description.size() + 1;
    const std::string_view line = oneRun ? std::string_view(description.data(), description.size() + 1 + url.size())
                                         : std::string_view();
    const size_t needed = 24 + description.size() + url.size();
    if (encoding != LinkEncoding::Utf8 || needed > BufferSize
        || (oneRun ? HasControlCharacter(line) : HasControlCharacter(description) || HasControlCharacter(url)))
        return false;
    if (m_used + needed > BufferSize)
        flush();
    char *out = m_buffer.get() + m_used;
    const std::string_view number = m_number.of(row);
    std::memcpy(out, number.data(), number.size());
    out += number.size();
    *out++ = '\t';
    if (oneRun) {
        std::memcpy(out, line.data(), line.size());
        out[description.size()] = '\t';
        out += line.size();
    } else {
        out = std::copy(description.begin(), description.end(), out);
        *out++ = '\t';
        out = std::copy(url.begin(), url.end(), out);
    }
    *out++ = '\n';
    m_used = size_t(out - m_buffer.get());
    return true;
}

void LinkRecordWriter::flush()
{
    WriteStandardOutput({m_buffer.get(), m_used});
    m_used = 0;
}

void LinkRecordWriter::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    if (m_format == Format::Json)
        append(m_count == 0 ? "]\n" : "\n]\n");
    flush();
}
