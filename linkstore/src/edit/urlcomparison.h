#pragma once

#include "linktext.h"

#include <QString>

#include <string>
#include <string_view>

// The one URL comparison, behind the duplicate check of every client
// (FindLinkUrl() in linkvalues.h, LinkUrlIndex): a URL of the file is its
// text in the file's encoding, a typed one its text, both without the
// blanks around them, as a typed value is stored.

QString ComparableUrl(std::string_view bytes, LinkEncoding encoding);
QString ComparableUrl(const QString &typed);

// A typed URL compared with many of the file's, without decoding those
// that are plain ASCII.
class UrlComparison
{
public:
    UrlComparison(const QString &typed, LinkEncoding encoding);

    bool matches(std::string_view url) const;

private:
    QString m_text;
    std::string m_bytes; // m_text in the encoding, when it has bytes there
    bool m_encodable = false;
    LinkEncoding m_encoding;
};
