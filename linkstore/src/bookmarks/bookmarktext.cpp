/*
 * Turns a bookmark file's bytes, one piece at a time, into UTF-8 that the HTML parser reads to the
 * end. toUtf8 takes a path by charset: copied as is, mapped from Windows-1252, checked as UTF-8,
 * or run through iconv and then checked. It holds in m_cut any sequence a piece ends inside, and
 * decode prepends that to the next piece. filter then replaces controls, U+FFFE and U+FFFF and
 * rewrites each character reference, keeping its state in m_reference across pieces, so a
 * reference split between two pieces reads as one. finish must follow the last piece to flush
 * both.
 */
#include "bookmarktext.h"

#include "linktext.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include <iconv.h>

namespace {

constexpr std::string_view Replacement = "\xEF\xBF\xBD"; // U+FFFD
constexpr char32_t ReplacementCode = 0xFFFD;
constexpr char32_t PastUnicode = 0x110000;

iconv_t invalidIconv()
{
    // The value iconv_open returns on failure.
    return reinterpret_cast<iconv_t>(-1);
}

// Markup is read in ASCII: a charset that decodes these bytes to anything
// else (UTF-16, EBCDIC, UTF-7's "+") would hide the file's tags.
bool keepsMarkup(iconv_t decoder)
{
    static constexpr std::string_view Markup =
        "<!DOCTYPE a><DL><p><DT><A HREF=\"x+y\" b='y'>&#59;</A></DL>-?/ \t\r\n"
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string in(Markup);
    // Room for four bytes of UTF-8 per input byte.
    std::string out(Markup.size() * 4, '\0');
    char *from = in.data();
    size_t fromLeft = in.size();
    char *to = out.data();
    size_t toLeft = out.size();
    // Any conversion failure, running out of room included, refuses the charset.
    if (iconv(decoder, &from, &fromLeft, &to, &toLeft) == size_t(-1))
        return false;
    // Resets the decoder's shift state, so the test leaves no trace in the file's decoding.
    iconv(decoder, nullptr, nullptr, nullptr, nullptr);
    // The charset is kept only if the sample comes back byte for byte.
    return std::string_view(out.data(), out.size() - toLeft) == Markup;
}

const char *iconvName(BookmarkTextDecoder::Charset charset, const QByteArray &label)
{
    switch (charset) {
    case BookmarkTextDecoder::Charset::Utf16Le:
        return "UTF-16LE";
    case BookmarkTextDecoder::Charset::Utf16Be:
        return "UTF-16BE";
    case BookmarkTextDecoder::Charset::Other:
        // Other passes the label to iconv as its name; the three cases below are decoded without
        // iconv.
        return label.constData();
    case BookmarkTextDecoder::Charset::Utf8Checked:
    case BookmarkTextDecoder::Charset::Utf8:
    case BookmarkTextDecoder::Charset::Windows1252:
        break;
    }
    return nullptr;
}

// What a browser makes of a character reference, as a character libxml2
// takes: no character, a surrogate and a control libxml2 refuses become
// U+FFFD; 128 to 159 are the Windows-1252 characters of those bytes.
char32_t referencedCharacter(char32_t value)
{
    // e.g. &#0;, &#xD800; and &#x110000; all give U+FFFD.
    if (value == 0 || value >= PastUnicode || (value >= 0xD800 && value <= 0xDFFF) || value == 0xFFFE
        || value == 0xFFFF)
        return ReplacementCode;
    // &#9; stays a tab, but &#12; gives U+FFFD.
    if (value < 0x20 && value != '\t' && value != '\n' && value != '\r')
        return ReplacementCode;
    // &#150; is read as byte 150 would be in Windows-1252, not as a C1 control.
    if (value >= 0x80 && value < 0xA0) {
        const char byte = char(value);
        return DecodeLinkText(std::string_view(&byte, 1), LinkEncoding::Windows1252).at(0).unicode();
    }
    return value;
}

int digitValue(char c, bool hex)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (hex && c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (hex && c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // -1 marks a character that is not a digit, which ends the number.
    return -1;
}

// Appends `bytes` to *out with every byte that starts no UTF-8 sequence
// (overlong, a surrogate, past U+10FFFF, cut short) as U+FFFD. With `cut`, a
// sequence the bytes end inside is left there for the next piece.
void appendValidUtf8(std::string_view bytes, std::string *out, std::string *cut)
{
    // copied marks the first byte not yet appended, so valid runs are appended whole rather than
    // byte by byte.
    size_t copied = 0;
    size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        size_t length = 0;
        char32_t minimum = 0;
        char32_t code = 0;
        // C0, C1, F5 to FF and a stray continuation byte leave length 0 and are replaced.
        if (lead >= 0xC2 && lead <= 0xDF)
            length = 2, minimum = 0x80, code = lead & 0x1F;
        else if (lead >= 0xE0 && lead <= 0xEF)
            length = 3, minimum = 0x800, code = lead & 0x0F;
        else if (lead >= 0xF0 && lead <= 0xF4)
            length = 4, minimum = 0x10000, code = lead & 0x07;
        bool valid = length > 0;
        size_t have = 1;
        // Stops at the first byte that is not a continuation byte, or at the end of the bytes; the
        // value is used only if all were valid.
        for (; valid && have < length && i + have < bytes.size(); ++have) {
            const auto next = static_cast<unsigned char>(bytes[i + have]);
            valid = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        // The bytes ran out inside a sequence that was fine so far: it is held in *cut when one is
        // given, and replaced otherwise.
        if (valid && have < length) {
            if (cut) {
                out->append(bytes.substr(copied, i - copied));
                cut->assign(bytes.substr(i));
                return;
            }
            valid = false;
        }
        // Overlong forms fail on minimum: E0 80 80 decodes to 0, below 0x800.
        if (valid && code >= minimum && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF)) {
            i += length;
            continue;
        }
        // Only the lead byte is replaced and the scan goes on at the next byte, so each byte of E0
        // 80 80 becomes its own U+FFFD, three in all.
        out->append(bytes.substr(copied, i - copied));
        out->append(Replacement);
        copied = ++i;
    }
    out->append(bytes.substr(copied));
}

// Bytes filter() looks at: the start of a reference, controls, and the lead
// byte of U+FFFE and U+FFFF.
bool needsLook(unsigned char c)
{
    return c == '&' || c < 0x20 || c == 0xEF;
}

} // namespace

BookmarkTextDecoder::BookmarkTextDecoder(Charset charset, const QByteArray &label)
    : m_charset(charset)
{
    // A null name means a charset decoded without iconv.
    const char *name = iconvName(charset, label);
    if (!name)
        return;
    auto decoder = iconv_open("UTF-8", name);
    // Only a label taken from the file is tested for ASCII markup; the UTF-16 decoders are opened
    // by name and not tested.
    if (decoder != invalidIconv() && charset == Charset::Other && !keepsMarkup(decoder)) {
        iconv_close(decoder);
        decoder = invalidIconv();
    }
    // A charset iconv cannot open, or one that hides the markup, falls back to Windows-1252 with
    // no converter.
    if (decoder == invalidIconv()) {
        m_charset = Charset::Windows1252;
        return;
    }
    m_iconv = decoder;
}

BookmarkTextDecoder::~BookmarkTextDecoder()
{
    // m_iconv is set only when iconv_open succeeded.
    if (m_iconv)
        iconv_close(static_cast<iconv_t>(m_iconv));
}

BookmarkTextDecoder::Charset BookmarkTextDecoder::charsetOf(const QByteArray &label)
{
    // Case and surrounding blanks do not matter: " UTF-8 " matches "utf-8".
    const QByteArray name = label.trimmed().toLower();
    // A name, not options for the decoder ("UTF-8//IGNORE" would drop bytes).
    for (const char c : name) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == ':'))
            return Charset::Windows1252;
    }
    // A META cannot declare a charset it is not written in: browsers read
    // "UTF-16" there as UTF-8. Latin-1 and ASCII labels mean Windows-1252.
    for (const char *utf8 : {"utf-8", "utf8", "unicode-1-1-utf-8", "utf-16", "utf-16le", "utf-16be", "unicode"}) {
        if (name == utf8)
            return Charset::Utf8;
    }
    // An empty or blank label is read as Windows-1252.
    for (const char *cp1252 : {"", "windows-1252", "cp1252", "x-cp1252", "iso-8859-1", "iso8859-1", "iso_8859-1",
                               "latin1", "l1", "us-ascii", "ascii", "cp819", "ibm819", "csisolatin1"}) {
        if (name == cp1252)
            return Charset::Windows1252;
    }
    // charsetOf never returns Utf8Checked, Utf16Le or Utf16Be.
    return Charset::Other;
}

void BookmarkTextDecoder::decode(std::string_view bytes, std::string *text)
{
    // m_utf8 is reused for each piece to keep its buffer; *text is only ever appended to.
    m_utf8.clear();
    if (m_cut.empty()) {
        toUtf8(bytes, &m_utf8);
    } else {
        // A held sequence is joined with the new bytes so that it is decoded whole. m_cut is
        // cleared after the move, since a moved-from string may hold any valid value, and toUtf8
        // may fill it again.
        std::string joined = std::move(m_cut);
        m_cut.clear();
        joined.append(bytes);
        toUtf8(joined, &m_utf8);
    }
    filter(m_utf8, text);
}

void BookmarkTextDecoder::finish(std::string *text)
{
    m_utf8.clear();
    // A sequence still held at the end was never completed: one U+FFFD stands for all its bytes.
    if (!m_cut.empty())
        m_utf8.append(Replacement);
    m_cut.clear();
    filter(m_utf8, text);
    // A reference left open at the end of the file is closed: a file ending in "&#65" yields
    // "&#x41;".
    endReference(text);
}

void BookmarkTextDecoder::toUtf8(std::string_view bytes, std::string *utf8)
{
    switch (m_charset) {
    case Charset::Utf8Checked: {
        // Valid throughout: only a sequence cut at the piece's end waits.
        size_t end = bytes.size();
        // Looks back at most three bytes for the lead of the last sequence. A piece ending E2 82
        // finds E2 two back, and a three-byte sequence needs more, so both bytes wait. A piece
        // ending E2 82 AC finds E2 three back and passes everything on.
        for (size_t back = 1; back <= std::min<size_t>(3, bytes.size()); ++back) {
            const auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
            // An ASCII last byte ends no sequence.
            if (byte < 0x80)
                break;
            if (byte >= 0xC0) {
                const size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
                if (length > back)
                    end = bytes.size() - back;
                break;
            }
        }
        utf8->append(bytes.substr(0, end));
        m_cut.assign(bytes.substr(end));
        return;
    }
    case Charset::Windows1252: {
        // One byte is one character here, so nothing is ever held.
        const QByteArray decoded = DecodeLinkText(bytes, LinkEncoding::Windows1252).toUtf8();
        utf8->append(decoded.constData(), size_t(decoded.size()));
        return;
    }
    case Charset::Utf8:
        appendValidUtf8(bytes, utf8, &m_cut);
        return;
    case Charset::Utf16Le:
    case Charset::Utf16Be:
    case Charset::Other:
        // A converter's UTF-8 may hold what is no character (glibc's takes
        // five-byte forms past U+10FFFF): only what is valid goes on.
        m_converted.clear();
        iconvToUtf8(bytes, &m_converted);
        appendValidUtf8(m_converted, utf8, nullptr);
        return;
    }
}

void BookmarkTextDecoder::iconvToUtf8(std::string_view bytes, std::string *utf8)
{
    const auto decoder = static_cast<iconv_t>(m_iconv);
    // A UTF-16 code unit is two bytes: skipping one would misread the rest.
    const size_t unit = m_charset == Charset::Utf16Le || m_charset == Charset::Utf16Be ? 2 : 1;
    char *in = const_cast<char *>(bytes.data());
    size_t inLeft = bytes.size();
    // Output goes through a fixed buffer: E2BIG only means the buffer filled, and the loop goes on
    // converting after appending it.
    char buffer[16 * 1024];
    while (inLeft > 0) {
        char *out = buffer;
        size_t outLeft = sizeof buffer;
        const size_t converted = iconv(decoder, &in, &inLeft, &out, &outLeft);
        // errno is read at once, before append can change it.
        const int failure = errno;
        utf8->append(buffer, size_t(out - buffer));
        if (converted != size_t(-1) || failure == E2BIG)
            continue;
        if (failure == EINVAL) {
            // The piece ends inside a sequence.
            m_cut.assign(in, inLeft);
            return;
        }
        // A byte the charset cannot decode: one U+FFFD, and on after it.
        utf8->append(Replacement);
        const size_t skip = std::min(unit, inLeft);
        in += skip;
        inLeft -= skip;
    }
}

void BookmarkTextDecoder::filter(std::string_view utf8, std::string *text)
{
    text->reserve(text->size() + utf8.size());
    const char *p = utf8.data();
    const char *const end = p + utf8.size();
    while (p < end) {
        // A reference in progress sees the next character first; a case that ends the reference
        // without advancing p leaves that character for the plain path below.
        if (m_reference != Reference::None) {
            const char c = *p;
            switch (m_reference) {
            case Reference::Ampersand:
                if (c == '#') {
                    m_reference = Reference::Hash;
                    ++p;
                } else {
                    // '&' not followed by '#' is passed on as typed, so "&amp;" reaches the parser
                    // unchanged.
                    text->push_back('&');
                    m_reference = Reference::None;
                }
                break;
            case Reference::Hash:
                if (c == 'x' || c == 'X') {
                    m_hexMark = c;
                    m_reference = Reference::HexMark;
                    ++p;
                } else if (digitValue(c, false) >= 0) {
                    m_value = char32_t(digitValue(c, false));
                    m_reference = Reference::Decimal;
                    ++p;
                } else {
                    // e.g. "&#z": the "&#" becomes "&amp;#" and "z" is read again as text.
                    endReference(text);
                }
                break;
            case Reference::HexMark:
                if (digitValue(c, true) >= 0) {
                    m_value = char32_t(digitValue(c, true));
                    m_reference = Reference::Hex;
                    ++p;
                } else {
                    endReference(text);
                }
                break;
            case Reference::Decimal:
            case Reference::Hex: {
                const bool hex = m_reference == Reference::Hex;
                const int digit = digitValue(c, hex);
                if (digit >= 0) {
                    // Capped at PastUnicode so a long number cannot overflow; e.g. &#99999999;
                    // ends as U+FFFD.
                    m_value = std::min<char32_t>(m_value * (hex ? 16 : 10) + char32_t(digit), PastUnicode);
                    ++p;
                } else {
                    // A ';' after the digits is taken with the reference, and any other character
                    // is read again: "&#65;" and "&#65 " both give "&#x41;", the second keeping
                    // its blank.
                    if (c == ';')
                        ++p;
                    endReference(text);
                }
                break;
            }
            case Reference::None:
                break;
            }
            continue;
        }
        const char *run = p;
        while (p < end && !needsLook(static_cast<unsigned char>(*p)))
            ++p;
        text->append(run, size_t(p - run));
        if (p == end)
            break;
        const auto c = static_cast<unsigned char>(*p);
        if (c == '&') {
            m_reference = Reference::Ampersand;
            ++p;
        } else if (c < 0x20) {
            // Tab, line feed and carriage return pass; every other control, NUL included, becomes
            // U+FFFD.
            if (c == '\t' || c == '\n' || c == '\r')
                text->push_back(char(c));
            else
                text->append(Replacement);
            ++p;
        } else if (end - p >= 3 && static_cast<unsigned char>(p[1]) == 0xBF
                   && (static_cast<unsigned char>(p[2]) == 0xBE || static_cast<unsigned char>(p[2]) == 0xBF)) {
            // U+FFFE and U+FFFF, which libxml2 drops.
            text->append(Replacement);
            p += 3;
        } else {
            // Any other EF sequence passes one byte at a time; its continuation bytes need no look
            // and go out with the next run.
            text->push_back(char(c));
            ++p;
        }
    }
}

void BookmarkTextDecoder::endReference(std::string *text)
{
    switch (m_reference) {
    case Reference::None:
        return;
    case Reference::Ampersand:
        text->push_back('&');
        break;
    case Reference::Hash:
        // "&#" with no number is text; libxml2 would end the value there.
        text->append("&amp;#");
        break;
    case Reference::HexMark:
        text->append("&amp;#");
        // The hex mark keeps its case, so "&#X" becomes "&amp;#X".
        text->push_back(m_hexMark);
        break;
    case Reference::Decimal:
    case Reference::Hex: {
        char hex[16];
        // Any number is written back as a hex reference to the character referencedCharacter
        // gives, so &#0; becomes "&#xFFFD;". The longest, "&#x10FFFF;", fits in the buffer.
        const int length = std::snprintf(hex, sizeof hex, "&#x%X;", unsigned(referencedCharacter(m_value)));
        text->append(hex, size_t(length));
        break;
    }
    }
    m_reference = Reference::None;
}
