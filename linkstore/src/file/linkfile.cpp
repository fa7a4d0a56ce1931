#include "linkfile.h"

#include "atomiclinewriter.h"
#include "linkentrieslines.h"
#include "linkfilewrite.h"

#include <future>
#include <string>
#include <system_error>

const std::array<DefaultLink, 6> DefaultLinks = {{
    {"Vandrell's Delphi Resources", "http://www.vandrell.com/delphi.shtml"},
    {"www.dejanews.com Newsgroup Search", "http://www.dejanews.com/"},
    {"InPrise: Delphi downloads", "http://www.inprise.com/devsupport/delphi/downloads/index.html"},
    {"InPrise: Delphi FAQ", "http://www.inprise.com/devsupport/delphi/qanda/index.html"},
    {"Delphi Super Page", "http://sunsite.icm.edu.pl/delphi/"},
    {"Quenby's Delphi Pages", "http://www.quenby.com/"},
}};

namespace {

constexpr char Separator = '|';

// From this size on, a file's encoding is found on a second thread while
// its lines are split: both only read the bytes, and at a million links
// each takes some milliseconds of the dialog's opening.
constexpr qsizetype SideBySideFrom = 1024 * 1024;

LinkEncoding detectWhileSplitting(const QByteArray &bytes, qsizetype start, LinkLines *lines)
{
    const std::string_view all(bytes.constData(), size_t(bytes.size()));
    if (bytes.size() >= SideBySideFrom) {
        try {
            auto detected = std::async(std::launch::async, [all] { return DetectLinkEncoding(all); });
            *lines = LinkLines::split(bytes, start); // shares the bytes, which stay as they are
            return detected.get();
        } catch (const std::system_error &) {
            // No thread to be had: one after the other.
        }
    }
    *lines = LinkLines::split(bytes, start);
    return DetectLinkEncoding(all);
}

} // namespace

std::string_view AnchorLink()
{
    // Built once; the view stays valid for the life of the program.
    static const std::string anchor = std::string(DefaultLinks[0].description) + Separator
                                      + std::string(DefaultLinks[0].url);
    return anchor;
}

std::string_view LinkEntries::description(qsizetype row) const
{
    return SplitLinkLine(m_lines.at(row), m_lines.separatorAt(row)).description;
}

std::string_view LinkEntries::url(qsizetype row) const
{
    return SplitLinkLine(m_lines.at(row), m_lines.separatorAt(row)).url;
}

void LinkEntries::insert(qsizetype row, const LinkLine &line)
{
    m_lines.insert(row, line.description + Separator + line.url);
}

bool ParseLinks(QByteArray bytes, LinkEntries *entries)
{
    const bool utf8Bom = bytes.startsWith(QByteArray::fromRawData(ByteOrderMark.data(), qsizetype(ByteOrderMark.size())));
    // Line ends are ASCII and never inside a UTF-8 sequence, so the file is
    // UTF-8 exactly when its bytes are.
    LinkEntries loaded;
    loaded.utf8Bom = utf8Bom;
    loaded.encoding = detectWhileSplitting(bytes, utf8Bom ? qsizetype(ByteOrderMark.size()) : 0, &LinkEntriesLines::of(loaded));
    const bool repair = loaded.count() > 0 && LinkEntriesLines::of(loaded).at(0) != AnchorLink();
    if (repair)
        LinkEntriesLines::of(loaded).insert(0, AnchorLink());
    *entries = std::move(loaded);
    return repair;
}

void WriteLinkEntries(AtomicLineWriter *writer, const LinkEntries &entries)
{
    if (entries.utf8Bom)
        writer->add(ByteOrderMark);
    LinkEntriesLines::of(entries).forEachRun([writer](const LinkLines::Run &run) {
        if (run.crLfOnly && run.allHaveBar) {
            writer->add(run.bytes);
            return;
        }
        run.forEachLine([writer](std::string_view line) {
            if (line.find(Separator) == std::string_view::npos)
                writer->add("|");
            writer->add(line);
            writer->endLine();
        });
    });
}

void WriteRepairedLines(AtomicLineWriter *writer, const LinkEntries &entries)
{
    if (entries.utf8Bom)
        writer->add(ByteOrderMark);
    LinkEntriesLines::of(entries).forEachRun([writer](const LinkLines::Run &run) {
        if (run.crLfOnly) {
            writer->add(run.bytes);
            return;
        }
        run.forEachLine([writer](std::string_view line) {
            writer->add(line);
            writer->endLine();
        });
    });
}
