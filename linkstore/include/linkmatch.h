#pragma once

#include "linktext.h"

#include <QByteArray>
#include <QString>

#include <string_view>

// The filter rule: a link matches when its description or its URL, as
// shown, contains the text, case-insensitively. Rows that are plain ASCII
// are searched as bytes without being decoded, so that a million links are
// searched within a keystroke.
class LinkMatcher
{
public:
    explicit LinkMatcher(const QString &text);

    const QString &text() const { return m_text; }
    bool matches(std::string_view description, std::string_view url, LinkEncoding encoding) const;
    // Where the text first starts in `value` as shown, in characters, or -1;
    // *before gets the character just before it (none at the start). Plain
    // ASCII is searched as bytes, undecoded.
    qsizetype indexIn(std::string_view value, LinkEncoding encoding, QChar *before = nullptr) const;

private:
    bool foundInAscii(std::string_view haystack) const { return asciiIndexIn(haystack) >= 0; }
    qsizetype asciiIndexIn(std::string_view haystack) const;

    QString m_text;
    // The text lower-cased when it is plain ASCII, else empty.
    QByteArray m_ascii;
    qsizetype m_pivot = 0; // its rarest character, looked for first
    char m_lower = 0;
    char m_upper = 0;
};
