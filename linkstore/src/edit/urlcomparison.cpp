#include "urlcomparison.h"

#include "linkvalues.h"
#include "utf8check.h"

QString ComparableUrl(std::string_view bytes, LinkEncoding encoding)
{
    return ComparableUrl(DecodeLinkText(TrimmedBytes(bytes), encoding));
}

QString ComparableUrl(const QString &typed)
{
    return TrimmedLinkValue(typed);
}

UrlComparison::UrlComparison(const QString &typed, LinkEncoding encoding)
    : m_text(ComparableUrl(typed))
    , m_encoding(encoding)
{
    // Text the file cannot hold has no bytes there; only the shown text can match.
    QByteArray bytes;
    m_encodable = EncodeLinkText(m_text, encoding, &bytes, nullptr);
    m_bytes = bytes.toStdString();
}

bool UrlComparison::matches(std::string_view url) const
{
    // ASCII trims alike as bytes and as text; anything else is compared as
    // the text it shows.
    const std::string_view candidate = TrimmedBytes(url);
    return (m_encodable && candidate == std::string_view(m_bytes))
           || (!IsAscii(candidate) && ComparableUrl(candidate, m_encoding) == m_text);
}
