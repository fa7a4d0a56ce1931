/*
 * Plans how a list of browser bookmarks joins the link entries, without changing them. Each
 * bookmark gets a cleaned URL and a one-line description, then lands in exactly one of three
 * lists: added, duplicates or skipped, the last two with a reason. BookmarkImportPlanner::add is
 * called once per bookmark in file order, and take() then hands the plan over. The index of known
 * URLs it keeps across calls makes a later copy of an earlier bookmark a duplicate.
 * BookmarkImport::edits turns the added list into append edits for the same entries the plan was
 * made against.
 */
#include "bookmarkimport.h"

#include "linkvalues.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QUrl>

namespace {

const QString FolderSeparator = QStringLiteral(" / ");

bool isImportedScheme(const QString &url)
{
    // Tolerant parsing still finds the scheme of a sloppy address; a URL that yields no scheme
    // matches none of the four below.
    const QString scheme = QUrl(url, QUrl::TolerantMode).scheme();
    for (const char *wanted : {"http", "https", "ftp", "file"}) {
        if (scheme == QLatin1String(wanted))
            return true;
    }
    return false;
}

// As browsers take a URL: tabs and line breaks in it are dropped.
QString cleanUrl(QString url)
{
    url.remove(QLatin1Char('\t')).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    return TrimmedLinkValue(url);
}

} // namespace

QString BookmarkDescription(const QString &title)
{
    // Static, so the pattern is compiled once; "\r\n" comes first in the alternation, so a Windows
    // line break becomes one mark, not two.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QString description = TrimmedLinkValue(title);
    // '|' becomes U+00A6 here and in folder names in add(), so no description add() builds holds a
    // '|'.
    description.replace(QLatin1Char('|'), QChar(0x00A6));
    // Line breaks are replaced before the control-character pass below, since \r and \n are
    // controls and would otherwise become U+FFFD; e.g. "a\r\nb" gives "a", U+00B6, "b".
    description.replace(lineBreak, QString(QChar(0x00B6)));
    // A title is only shown: a tab reads as the blank a browser shows, and
    // any other control character as the mark for what cannot be shown,
    // rather than leaving the link out.
    description.replace(QLatin1Char('\t'), QLatin1Char(' '));
    for (QChar &c : description) {
        if (c.category() == QChar::Other_Control)
            c = QChar::ReplacementCharacter;
    }
    return description;
}

// m_known starts from the existing entries, so a URL already in the list is found as a duplicate
// from the first bookmark on.
BookmarkImportPlanner::BookmarkImportPlanner(const LinkEntries &entries, BookmarkFolders folders)
    : m_entries(entries)
    , m_folders(folders)
    , m_known(entries)
{
}

BookmarkImport BookmarkImportPlanner::take()
{
    m_known.reset();
    // The plan is moved out, so take() belongs after the last add(), as PlanBookmarkImport calls
    // it.
    return std::move(m_plan);
}

void BookmarkImportPlanner::add(const Bookmark &bookmark)
{
    const QString url = cleanUrl(bookmark.url);
    QString description = BookmarkDescription(bookmark.title);
    // A bookmark with an empty or blank title is described by its own cleaned URL.
    if (description.isEmpty())
        description = BookmarkDescription(url);
    // With BookmarkFolders::InDescription the folder path leads the description, joined by " / ",
    // and its '|' become U+00A6 as the title's do.
    if (m_folders == BookmarkFolders::InDescription && !bookmark.folders.isEmpty())
        description = QString(bookmark.folders).replace(QLatin1Char('|'), QChar(0x00A6)) + FolderSeparator + description;
    ImportedBookmark link{description, url, {}};
    // The checks run in this order and the first that applies decides, so only a URL with an
    // accepted scheme and no U+FFFD is ever looked up for duplicates.
    if (url.isEmpty()) {
        link.reason = QCoreApplication::translate("BookmarkFile", "it has no URL");
    } else if (url.contains(QChar::ReplacementCharacter)) {
        // A title with a mark is still the link; an address is not.
        link.reason = QCoreApplication::translate("BookmarkFile",
                                                  "its URL holds a character the file did not give whole (shown "
                                                  "as \"\ufffd\")");
    } else if (!isImportedScheme(url)) {
        link.reason = QCoreApplication::translate("BookmarkFile", "not an http, https, ftp or file link");
    } else if (const int row = m_known->find(url); row >= 0) {
        link.reason = row < m_entries.count()
                          ? QCoreApplication::translate("BookmarkFile", "already in the list as entry %1, \"%2\"")
                                .arg(row)
                                .arg(m_entries.text(m_entries.description(row)))
                          : QCoreApplication::translate("BookmarkFile", "already earlier in the bookmark file");
        // Duplicates go to their own list and are not recorded in the index again, so the first
        // occurrence keeps its row.
        m_plan.duplicates.push_back(std::move(link));
        return;
    } else {
        // Refusals that depend on the entries' encoding, the URL checked first; an empty result
        // from both lets the link through.
        link.reason = UrlRefusal(url, m_entries.encoding);
        if (link.reason.isEmpty())
            link.reason = DescriptionRefusal(description, m_entries.encoding);
    }
    if (!link.reason.isEmpty()) {
        m_plan.skipped.push_back(std::move(link));
        return;
    }
    // Records the row the link will take once appended: with 10 entries and 2 bookmarks already
    // added this one is row 12, and a later copy finds 12, not below 10, so it is reported as
    // earlier in the bookmark file.
    m_known->add(url, int(m_entries.count() + qsizetype(m_plan.added.size())));
    m_plan.added.push_back(std::move(link));
}

BookmarkImport PlanBookmarkImport(const LinkEntries &entries, const std::vector<Bookmark> &bookmarks,
                                  BookmarkFolders folders)
{
    // Bookmarks are added in file order, which decides which of two copies is kept.
    BookmarkImportPlanner planner(entries, folders);
    for (const Bookmark &bookmark : bookmarks)
        planner.add(bookmark);
    return planner.take();
}

std::vector<LinkEdit> BookmarkImport::edits(const LinkEntries &entries) const
{
    std::vector<LinkEdit> edits;
    edits.reserve(added.size());
    // New lines go after the last existing row: with 5 entries the first edit appends row 5, the
    // next row 6.
    int row = int(entries.count());
    // Each below the one before, named so that it is found where it is
    // rather than searched for.
    LinkLine above = row > 0 ? entries.line(row - 1) : LinkLine{};
    for (const ImportedBookmark &link : added) {
        // Refused when planned: only what the file can hold was added.
        LinkEdit edit = LinkEdit::append(row++, {EncodedLinkValue(link.description, entries.encoding),
                                                 EncodedLinkValue(link.url, entries.encoding)});
        // Each edit points at the line written just before it: the last existing line for the
        // first edit, or an empty LinkLine when the list is empty.
        edit.after = above;
        above = edit.line;
        edits.push_back(std::move(edit));
    }
    return edits;
}

QString BookmarkImport::summary() const
{
    // Every planned bookmark is in exactly one list, so the three counts add up to the number of
    // bookmarks.
    return QCoreApplication::translate("BookmarkFile", "Added %1, duplicates %2, skipped %3.")
        .arg(added.size())
        .arg(duplicates.size())
        .arg(skipped.size());
}
