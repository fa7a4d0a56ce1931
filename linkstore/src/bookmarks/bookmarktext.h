#pragma once

#include <QByteArray>

#include <string>
#include <string_view>

// A bookmark file's bytes, in whatever charset it is in, as the UTF-8 that
// libxml2 reads to the end. libxml2 stops a file at a byte its decoder cannot
// take, ends an attribute at a NUL or at a character reference to no
// character (`&#0;`), and drops characters it does not allow; a browser shows
// each of these as U+FFFD and reads on. So does this: what reaches the parser
// is valid UTF-8 without a NUL, and every character reference in it names a
// character the parser takes.
class BookmarkTextDecoder
{
public:
    enum class Charset {
        Utf8Checked, // known to be UTF-8 throughout: copied as it is
        Utf8,
        Windows1252,
        Utf16Le,
        Utf16Be,
        Other, // named by `label`
    };

    // `label` names the charset for Other (as a META gives it, any case).
    // One that this system cannot decode, or that is not ASCII where HTML's
    // markup is, is read as Windows-1252, as browsers do with an unknown one.
    explicit BookmarkTextDecoder(Charset charset, const QByteArray &label = {});
    ~BookmarkTextDecoder();
    BookmarkTextDecoder(const BookmarkTextDecoder &) = delete;
    BookmarkTextDecoder &operator=(const BookmarkTextDecoder &) = delete;

    // Appends the text of `bytes`, the file's next piece, to *text. A
    // sequence cut between two pieces is decoded once both are in.
    void decode(std::string_view bytes, std::string *text);
    // After the last piece: a sequence or reference left unfinished.
    void finish(std::string *text);

    // The charset a label names, Other for any but the few handled here;
    // Windows-1252 for what is no charset's name.
    static Charset charsetOf(const QByteArray &label);

private:
    void toUtf8(std::string_view bytes, std::string *utf8);
    void iconvToUtf8(std::string_view bytes, std::string *utf8);
    void filter(std::string_view utf8, std::string *text);
    void endReference(std::string *text);

    Charset m_charset;
    void *m_iconv = nullptr; // iconv_t for Utf16Le, Utf16Be and Other
    std::string m_cut;       // the start of a sequence the next piece ends
    std::string m_converted; // what iconv made of a piece
    std::string m_utf8;      // a piece decoded, before filter()

    // A character reference being read: "&", "&#", "&#x", then its digits.
    enum class Reference { None, Ampersand, Hash, HexMark, Decimal, Hex };
    Reference m_reference = Reference::None;
    char m_hexMark = 'x';
    char32_t m_value = 0;
};
