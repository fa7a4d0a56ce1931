/*
 * Converts link text between bytes and QString in UTF-8 or Windows-1252, and tells which of the
 * two a run of bytes is in. Decoding as UTF-8 falls back to Windows-1252 when the bytes are not
 * valid UTF-8, and since every byte has a Windows-1252 meaning, any bytes decode. Encoding to
 * Windows-1252 fails on a character outside its range and table, with the reason in *error. The
 * same isValidUtf8 test drives both the detection and the fallback.
 */
#include "linktext.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

// Windows-1252 differs from Latin-1 only in 0x80..0x9F; the five codes it
// leaves undefined map to the C1 controls, as Windows itself maps them.
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// One QChar per byte, so the text is as long as the bytes: 0x80..0x9F go through the table and
// every other byte is its own code point. For example, 0x80 becomes U+20AC and 0xE9 stays U+00E9.
QString decodeCp1252(std::string_view bytes)
{
    QString text(qsizetype(bytes.size()), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        *out++ = (byte >= 0x80 && byte < 0xA0) ? QChar(Cp1252High[byte - 0x80]) : QChar(char16_t(byte));
    }
    return text;
}

// Walks one sequence at a time: the lead byte fixes the length and the smallest value that length
// may carry, and C0, C1 and F5..FF are refused as leads. For example, E2 82 AC builds 0x2 → 0x82 →
// 0x20AC, which is above the minimum of 0x800 and so valid.
bool isValidUtf8(std::string_view bytes)
{
    size_t i = 0;
    while (i < bytes.size()) {
        // Whole files are checked too: skip plain ASCII 32 bytes at a time.
        while (bytes.size() - i >= 32) {
            quint64 words[4];
            std::memcpy(words, bytes.data() + i, 32);
            // Tests the top bit of each of the 32 bytes at once; the memcpy avoids unaligned
            // loads.
            if ((words[0] | words[1] | words[2] | words[3]) & 0x8080808080808080ull)
                break;
            i += 32;
        }
        if (i == bytes.size())
            break;
        const auto lead = static_cast<unsigned char>(bytes[i]);
        size_t length = 0;
        char32_t minimum = 0;
        char32_t code = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2, minimum = 0x80, code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3, minimum = 0x800, code = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4, minimum = 0x10000, code = lead & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end of the input makes the whole input invalid.
        if (bytes.size() - i < length)
            return false;
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

QString decodeUtf8(std::string_view bytes)
{
    if (isValidUtf8(bytes))
        return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    return decodeCp1252(bytes);
}

} // namespace

QString DecodeLinkText(std::string_view bytes, LinkEncoding encoding)
{
    // Only Windows-1252 is taken as stated; anything else is read as UTF-8, falling back to
    // Windows-1252 when it is not valid.
    return encoding == LinkEncoding::Windows1252 ? decodeCp1252(bytes) : decodeUtf8(bytes);
}

LinkEncoding DetectLinkEncoding(std::string_view bytes)
{
    return isValidUtf8(bytes) ? LinkEncoding::Utf8 : LinkEncoding::Windows1252;
}

bool EncodeLinkText(const QString &text, LinkEncoding encoding, QByteArray *bytes, QString *error)
{
    if (encoding == LinkEncoding::Utf8) {
        *bytes = text.toUtf8();
        return true;
    }
    // Windows-1252 has one byte per UTF-16 unit, so the output is sized to text.size() and filled
    // in place.
    QByteArray out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t code = text.at(i).unicode();
        char byte = 0;
        if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) {
            byte = char(code);
        } else {
            // Codes 0x80..0x9F and above 0xFF are looked up, and the table index gives the byte:
            // U+20AC at index 0 becomes 0x80.
            const auto *const found = std::find(std::begin(Cp1252High), std::end(Cp1252High), code);
            if (found == std::end(Cp1252High)) {
                // A surrogate pair is one character to the user.
                const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size()
                                  && text.at(i + 1).isLowSurrogate();
                const char32_t ucs4 = pair ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1)) : char32_t(code);
                // The error is optional; with null, only the return value reports the failure.
                if (error)
                    *error = QCoreApplication::translate(
                                 "LinkStore",
                                 "The character \"%1\" (U+%2) cannot be written to this links file: "
                                 "the file is in Windows-1252, which has no such character.")
                                 .arg(text.mid(i, pair ? 2 : 1),
                                      QString::number(uint(ucs4), 16).toUpper().rightJustified(4, QLatin1Char('0')));
                // On failure, *bytes is left as it was.
                return false;
            }
            byte = char(0x80 + (found - std::begin(Cp1252High)));
        }
        out.data()[i] = byte;
    }
    *bytes = out;
    return true;
}

QByteArray EncodeLinkText(const QString &text)
{
    return text.toUtf8();
}

std::string EncodedLinkValue(const QString &text, LinkEncoding encoding)
{
    QByteArray bytes;
    // The result is ignored: for a character Windows-1252 lacks, bytes stays empty and an empty
    // string comes back.
    EncodeLinkText(text, encoding, &bytes, nullptr);
    return bytes.toStdString();
}

std::string_view TrimmedBytes(std::string_view bytes)
{
    // Only these six ASCII bytes count as blank; bytes from 0x80 up are never trimmed, so
    // multibyte sequences in either encoding stay whole.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n'; };
    while (!bytes.empty() && blank(bytes.front()))
        bytes.remove_prefix(1);
    while (!bytes.empty() && blank(bytes.back()))
        bytes.remove_suffix(1);
    return bytes;
}
