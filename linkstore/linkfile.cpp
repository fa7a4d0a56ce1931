#include "linkfile.h"

#include "atomiclinewriter.h"
#include "linkstore.h"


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

} // namespace

std::string_view AnchorLink()
{
    // Built once; the view stays valid for the life of the program.
    static const std::string anchor = std::string(DefaultLinks[0].description) + Separator
                                      + std::string(DefaultLinks[0].url);
    return anchor;
}

ByteStringList SplitLines(const QByteArray &bytes, qsizetype start, LinkEncoding *encoding)
{
    // Line ends are ASCII and never inside a UTF-8 sequence, so the file is
    // UTF-8 exactly when every line is.
    bool utf8 = true;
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
        if (encoding && utf8)
            utf8 = DetectLinkEncoding({p, size_t(lineEnd - p)}) == LinkEncoding::Utf8;
        p = lineEnd;
        if (p < end && *p == '\r')
            ++p;
        if (p < end && *p == '\n')
            ++p;
    }
    if (encoding)
        *encoding = utf8 ? LinkEncoding::Utf8 : LinkEncoding::Windows1252;
    return lines;
}

bool ParseLinks(QByteArray bytes, LinkEntries *entries, ByteStringList *repairedLines)
{
    const bool utf8Bom = bytes.startsWith(QByteArray::fromRawData(Utf8Bom.data(), qsizetype(Utf8Bom.size())));
    LinkEncoding encoding = LinkEncoding::Utf8;
    ByteStringList lines = SplitLines(bytes, utf8Bom ? qsizetype(Utf8Bom.size()) : 0, &encoding);

    const bool repair = lines.count() > 0 && lines.at(0) != AnchorLink();
    if (repair)
        lines.insert(0, AnchorLink());

    LinkEntries loaded{ByteStringList(bytes), ByteStringList(bytes), utf8Bom, encoding, {}};
    // Room for the edits of a session, so that an insert does not move
    // every entry to a new block.
    const qsizetype room = lines.count() + lines.count() / 16 + 64;
    loaded.descriptions.reserve(room);
    loaded.urls.reserve(room);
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
    if (repair && repairedLines)
        *repairedLines = std::move(lines);
    return repair;
}

void WriteLines(AtomicLineWriter *writer, const ByteStringList &lines, bool utf8Bom)
{
    if (utf8Bom)
        writer->add(Utf8Bom);
    for (qsizetype i = 0; i < lines.count(); ++i) {
        writer->add(lines.at(i));
        writer->endLine();
    }
}

void WriteLinkEntries(AtomicLineWriter *writer, const LinkEntries &entries)
{
    if (entries.utf8Bom)
        writer->add(Utf8Bom);
    for (qsizetype i = 0; i < entries.urls.count(); ++i) {
        writer->add(entries.descriptions.at(i));
        writer->add("|");
        writer->add(entries.urls.at(i));
        writer->endLine();
    }
}

bool LoadLinks(const QString &fileName, LinkEntries *entries, QString *error)
{
    LinkStore store(fileName);
    return store.load(entries, error);
}

bool SaveLinkEntries(const QString &fileName, const ByteStringList &descriptions, const ByteStringList &urls,
                     bool utf8Bom, QString *error)
{
    LinkFileLock lock(fileName);
    QString reason;
    if (!lock.lock(&reason)) {
        if (error)
            *error = SaveError(fileName, reason);
        return false;
    }
    AtomicLineWriter writer(fileName);
    if (utf8Bom)
        writer.add(Utf8Bom);
    for (qsizetype i = 0; i < urls.count(); ++i) {
        writer.add(descriptions.at(i));
        writer.add("|");
        writer.add(urls.at(i));
        writer.endLine();
    }
    QString warning;
    if (!writer.commit(error, &warning))
        return false;
    // The file is replaced; say so when it may not last.
    if (!warning.isEmpty()) {
        if (error)
            *error = warning;
        return false;
    }
    return true;
}
