#include "linkfile.h"

#include "atomiclinewriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <string>

const std::array<DefaultLink, 6> DefaultLinks = {{
    {"Vandrell's Delphi Resources", "http://www.vandrell.com/delphi.shtml"},
    {"www.dejanews.com Newsgroup Search", "http://www.dejanews.com/"},
    {"InPrise: Delphi downloads", "http://www.inprise.com/devsupport/delphi/downloads/index.html"},
    {"InPrise: Delphi FAQ", "http://www.inprise.com/devsupport/delphi/qanda/index.html"},
    {"Delphi Super Page", "http://sunsite.icm.edu.pl/delphi/"},
    {"Quenby's Delphi Pages", "http://www.quenby.com/"},
}};

namespace {

constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";
constexpr char Separator = '|';

QString readError(const QString &fileName, const QString &reason)
{
    return QStringLiteral("Could not read the links file \"%1\": %2.")
        .arg(QDir::toNativeSeparators(fileName), reason);
}

bool saveLines(const QString &fileName, const ByteStringList &lines, bool utf8Bom, QString *error)
{
    AtomicLineWriter writer(fileName);
    if (utf8Bom)
        writer.add(Utf8Bom);
    for (qsizetype i = 0; i < lines.count(); ++i) {
        writer.add(lines.at(i));
        writer.endLine();
    }
    return writer.commit(error);
}

bool createDefaultFile(const QString &fileName, QString *error)
{
    LinkEntries defaults;
    for (const DefaultLink &link : DefaultLinks) {
        defaults.descriptions.append(link.description);
        defaults.urls.append(link.url);
    }
    return SaveLinkEntries(fileName, defaults.descriptions, defaults.urls, false, error);
}

bool readWholeFile(const QString &fileName, QByteArray *bytes, QString *error)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = readError(fileName, file.errorString());
        return false;
    }
    *bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        *error = readError(fileName, file.errorString());
        return false;
    }
    return true;
}

} // namespace

std::string_view AnchorLink()
{
    // Built once; the view stays valid for the life of the program.
    static const std::string anchor = std::string(DefaultLinks[0].description) + Separator
                                      + std::string(DefaultLinks[0].url);
    return anchor;
}

ByteStringList SplitLines(const QByteArray &bytes, qsizetype start)
{
    ByteStringList lines(bytes);
    const char *const begin = bytes.constData();
    const char *const end = begin + bytes.size();
    // memchr scans far faster than a loop over bytes; the next LF is kept
    // between lines so that a file of lone CRs is still read in one pass.
    const char *nextLf = nullptr;
    for (const char *p = begin + start; p < end;) {
        if (!nextLf || nextLf < p) {
            nextLf = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
            if (!nextLf)
                nextLf = end;
        }
        const char *cr = static_cast<const char *>(std::memchr(p, '\r', size_t(nextLf - p)));
        const char *lineEnd = cr ? cr : nextLf;
        lines.appendSlice(p - begin, lineEnd - p);
        p = lineEnd;
        if (p < end && *p == '\r')
            ++p;
        if (p < end && *p == '\n')
            ++p;
    }
    return lines;
}

bool LoadLinks(const QString &fileName, LinkEntries *entries, QString *error)
{
    if (!QFileInfo::exists(fileName) && !createDefaultFile(fileName, error))
        return false;

    QByteArray bytes;
    if (!readWholeFile(fileName, &bytes, error))
        return false;

    const bool utf8Bom = bytes.startsWith(QByteArray::fromRawData(Utf8Bom.data(), qsizetype(Utf8Bom.size())));
    ByteStringList lines = SplitLines(bytes, utf8Bom ? qsizetype(Utf8Bom.size()) : 0);

    if (lines.count() > 0 && lines.at(0) != AnchorLink()) {
        lines.insert(0, AnchorLink());
        if (!saveLines(fileName, lines, utf8Bom, error))
            return false;
    }

    LinkEntries loaded{ByteStringList(bytes), ByteStringList(bytes), utf8Bom};
    loaded.descriptions.reserve(lines.count());
    loaded.urls.reserve(lines.count());
    for (qsizetype i = 0; i < lines.count(); ++i) {
        const std::string_view line = lines.at(i);
        const size_t separator = line.find(Separator);
        if (separator == std::string_view::npos) {
            loaded.descriptions.append({});
            loaded.urls.append(line);
        } else {
            loaded.descriptions.append(line.substr(0, separator));
            loaded.urls.append(line.substr(separator + 1));
        }
    }
    *entries = std::move(loaded);
    return true;
}

bool SaveLinkEntries(const QString &fileName, const ByteStringList &descriptions, const ByteStringList &urls,
                     bool utf8Bom, QString *error)
{
    AtomicLineWriter writer(fileName);
    if (utf8Bom)
        writer.add(Utf8Bom);
    for (qsizetype i = 0; i < urls.count(); ++i) {
        writer.add(descriptions.at(i));
        writer.add("|");
        writer.add(urls.at(i));
        writer.endLine();
    }
    return writer.commit(error);
}
