// add, rm, edit and move: the dialog's changes, with its refusals in its
// words, saved through the store as one change each.
#include "command.h"
#include "linkchecker.h"
#include "linkrecords.h"
#include "pagetitlefetch.h"
#include "linkvalues.h"

#include <set>

namespace {

// Writes the entry at `row` as one text-format record, with its index, description and URL in the
// list's own encoding, so each command's output reads like a line of the list.
void printEntry(const LinkEntries &entries, int row)
{
    LinkRecordWriter(LinkRecordWriter::Format::Text)
        .write(row, entries.description(row), entries.url(row), entries.encoding);
}

// Saves the edit and prints the entry it made, as list shows it next.
int commitAndPrint(LinkStore *store, const LinkEdit &edit, const LinkEntries &entries)
{
    // The edit goes in as a change of its own. The entry is then printed from the list the commit
    // returns, at the row it reports, so an appended or moved link shows the index it now has
    // rather than the one it was given.
    const LinkCommit commit = store->commit({edit}, entries);
    const int status = CommitStatus(commit);
    if (status == ExitDone)
        printEntry(commit.entries, commit.place.row);
    return status;
}

// Why `url` may not go into the list at `row` (-1 for a new link): another
// link has it, unless duplicates are allowed. Add and edit share this rule.
QString duplicateRefusal(const LinkEntries &entries, const QString &url, int row, const QString &anyway)
{
    // `row` is passed through so that, for an edit, the link itself is not counted against its own
    // URL; add passes -1. An empty string means no refusal.
    const int existing = FindLinkUrl(entries, url, row);
    if (existing < 0)
        return {};
    return QStringLiteral("\"%1\" is already in the list as \"%2\" (link %3); --allow-duplicate %4.")
        .arg(TrimmedLinkValue(url), entries.text(entries.description(existing)))
        .arg(existing)
        .arg(anyway);
}

// A web link added without a description is described by its page's title
// when it has one the list can hold; else it keeps its URL, and says so.
void describeByTitle(const QString &url, int timeoutMs, LinkEncoding encoding, LinkLine *line)
{
    // `reason` is only there because UrlToOpen requires it. A URL that is not http or https
    // returns with no note, and the description stays the URL that TypedLine already set.
    QString reason;
    const QUrl target = UrlToOpen(TrimmedLinkValue(url).toStdString(), &reason, LinkEncoding::Utf8);
    if (target.scheme() != QLatin1String("http") && target.scheme() != QLatin1String("https"))
        return;
    QString why;
    const QString title = FetchPageTitle(target, timeoutMs, &why);
    std::string bytes;
    // An empty title, or one TypedDescription refuses in the list's encoding, falls through to the
    // note. In either case `why` is what the note reports.
    if (!title.isEmpty() && TypedDescription(title, encoding, &bytes, &why)) {
        line->description = std::move(bytes);
        return;
    }
    PrintNote(QStringLiteral("no title from %1 (%2): the URL is the description.").arg(ShownTarget(target), why));
}

// Shared by add and edit so that both offer the same flag. `what` only fills in the help text.
QCommandLineOption allowDuplicateOption(const QString &what)
{
    return QCommandLineOption(QStringLiteral("allow-duplicate"),
                              QStringLiteral("%1 even when the URL is in the list already.").arg(what));
}

} // namespace

int RunAdd(CommandCall call)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Adds a link at the end, or below the link INDEX. Without a description, a web page's "
                       "title is the description (fetched as check reaches a link), else the URL. Blanks around either are dropped; an empty URL, a line break or another "
                       "control character is refused. A URL already in the list is refused unless "
                       "--allow-duplicate."));
    const QCommandLineOption after(QStringLiteral("after"), QStringLiteral("Add it below this link."),
                                   QStringLiteral("INDEX"));
    const QCommandLineOption allowDuplicate = allowDuplicateOption(QStringLiteral("Add it"));
    const QCommandLineOption noFetch(QStringLiteral("no-fetch"),
                                     QStringLiteral("Without a description, take the URL as it, without asking the "
                                                    "page for its title."));
    const QCommandLineOption timeout = TimeoutOption(QStringLiteral("the page's title"));
    parser.addOptions({after, allowDuplicate, noFetch, timeout});
    parser.addPositionalArgument(QStringLiteral("url"), QStringLiteral("The link's URL."), QStringLiteral("URL"));
    parser.addPositionalArgument(QStringLiteral("description"), QStringLiteral("What the list shows."),
                                 QStringLiteral("[DESCRIPTION]"));
    int status = ExitDone;
    // Ends here for --help (0) or bad usage (2). Nothing has been read yet.
    if (!ParseCommand(&parser, &call, &status))
        return status;
    const QStringList values = parser.positionalArguments();
    // One positional argument means no description was typed. Two means one was, and it is never
    // replaced by a title.
    if (values.isEmpty() || values.size() > 2)
        return Fail(ExitFailed, QStringLiteral("add takes a URL and, if you like, a description."));
    const QString url = values.at(0);
    QString description = values.size() > 1 ? values.at(1) : url;
    int timeoutMs = 0;
    // The timeout is checked before the list is loaded, so a bad value fails as usage (2) without
    // touching the file.
    if (!TimeoutMs(parser, timeout, &timeoutMs, &status))
        return status;

    LinkStore store = call.store();
    LinkEntries entries;
    if (!LoadList(&store, &entries, &status))
        return status;
    LinkLine line;
    QString refusal;
    // Blanks, empty values and control characters are judged here, before the duplicate test. A
    // refused value ends with status 1, not 2.
    if (!TypedLine(url, description, entries.encoding, &line, &refusal))
        return Fail(ExitNothing, refusal);
    if (!parser.isSet(allowDuplicate))
        refusal = duplicateRefusal(entries, url, -1, QStringLiteral("adds it anyway"));
    if (!refusal.isEmpty())
        return Fail(ExitNothing, refusal);
    int below = -1;
    if (parser.isSet(after)) {
        // EntryAt has already set `status` when it returns -1: 2 if the text is not an index, 1 if
        // it is past the end of the list.
        below = EntryAt(entries, parser.value(after), &status);
        if (below < 0)
            return status;
    }
    // Only for a link that will be added: the page is asked last.
    if (values.size() == 1 && !parser.isSet(noFetch))
        describeByTitle(url, timeoutMs, entries.encoding, &line);

    // A plain append places the link at the current count, for example row 7 in a list of 7.
    // insertBelow also takes the line currently at `below`.
    const LinkEdit edit = below < 0 ? LinkEdit::append(int(entries.count()), line)
                                    : LinkEdit::insertBelow(below, entries.line(below), line);
    return commitAndPrint(&store, edit, entries);
}

int RunRemove(CommandCall call)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Removes links, each named by its index or by its URL (every link with that URL). "
                       "The first link is never removed. Nothing is removed when any is not found."));
    parser.addPositionalArgument(QStringLiteral("links"), QStringLiteral("Indexes or URLs."),
                                 QStringLiteral("INDEX|URL..."));
    int status = ExitDone;
    if (!ParseCommand(&parser, &call, &status))
        return status;
    const QStringList names = parser.positionalArguments();
    if (names.isEmpty())
        return Fail(ExitFailed, QStringLiteral("rm needs the index or URL of a link."));

    LinkStore store = call.store();
    LinkEntries entries;
    if (!LoadList(&store, &entries, &status))
        return status;
    std::set<int> rows;
    for (const QString &name : names) {
        // Any text ParseIndex accepts is treated as an index and never as a URL, so an index past
        // the end fails rather than being searched for as a URL.
        if (ParseIndex(name) >= 0) {
            const int row = EntryAt(entries, name, &status);
            if (row < 0)
                return status;
            rows.insert(row);
            continue;
        }
        // A URL names every link that has it, and each one is removed. The set merges a row named
        // twice, for example by its index and by its URL.
        const std::vector<int> found = FindLinkUrls(entries, name);
        // Any name that matches nothing ends the command before a single edit is made, so a
        // removal is all or nothing.
        if (found.empty())
            return Fail(ExitNothing, QStringLiteral("No link has the URL \"%1\".").arg(name));
        rows.insert(found.begin(), found.end());
    }
    // The set is sorted, so only its smallest row needs the first-entry test. If that row passes,
    // every later row does too, and each row minus one is a valid index below.
    if (const QString refusal = FirstEntryRefusal(LinkEdit::Kind::Remove, *rows.begin()); !refusal.isEmpty())
        return Fail(ExitNothing, refusal);

    // From the bottom up, so that each row is still where it was read.
    LinkChange edits;
    // For rows {3, 5}, row 5 is removed first, so row 3 has not shifted when its edit applies.
    // Each edit also carries the line above the removed row.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row)
        edits.push_back(LinkEdit::remove(*row, entries.line(*row), entries.line(*row - 1)));
    status = CommitStatus(store.commit(edits, entries));
    if (status == ExitDone) {
        // Prints from `entries` as loaded, so each removed link is shown with the index and text
        // it had before the removal.
        for (const int row : rows)
            printEntry(entries, row);
    }
    return status;
}

int RunEdit(CommandCall call)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Changes a link's description, its URL, or both, with the values add takes. A URL another link has "
        "is refused unless --allow-duplicate. The first link cannot be edited."));
    const QCommandLineOption description(QStringLiteral("description"), QStringLiteral("The new description."),
                                         QStringLiteral("TEXT"));
    const QCommandLineOption url(QStringLiteral("url"), QStringLiteral("The new URL."), QStringLiteral("URL"));
    const QCommandLineOption allowDuplicate = allowDuplicateOption(QStringLiteral("Change it"));
    parser.addOptions({description, url, allowDuplicate});
    parser.addPositionalArgument(QStringLiteral("index"), QStringLiteral("The link to change."),
                                 QStringLiteral("INDEX"));
    int status = ExitDone;
    if (!ParseCommand(&parser, &call, &status))
        return status;
    // An edit needs something to change. With neither flag the command fails as usage, before the
    // file is read.
    if (parser.positionalArguments().size() != 1 || (!parser.isSet(description) && !parser.isSet(url)))
        return Fail(ExitFailed, QStringLiteral("edit takes an index and --description, --url or both."));

    LinkStore store = call.store();
    LinkEntries entries;
    if (!LoadList(&store, &entries, &status))
        return status;
    const int row = EntryAt(entries, parser.positionalArguments().first(), &status);
    if (row < 0)
        return status;
    if (const QString refusal = FirstEntryRefusal(LinkEdit::Kind::Replace, row); !refusal.isEmpty())
        return Fail(ExitNothing, refusal);
    const LinkLine line = entries.line(row);
    // Starts as a copy, so a flag that is not given leaves its field as it was.
    LinkLine replacement = line;
    QString refusal;
    if (parser.isSet(description)
        && !TypedDescription(parser.value(description), entries.encoding, &replacement.description, &refusal))
        return Fail(ExitNothing, refusal);
    if (parser.isSet(url)) {
        if (!TypedUrl(parser.value(url), entries.encoding, &replacement.url, &refusal))
            return Fail(ExitNothing, refusal);
        // Only a new URL is tested for duplicates, and the link's own row is passed so it does not
        // count against itself.
        if (!parser.isSet(allowDuplicate))
            refusal = duplicateRefusal(entries, parser.value(url), row, QStringLiteral("changes it anyway"));
        if (!refusal.isEmpty())
            return Fail(ExitNothing, refusal);
    }
    return commitAndPrint(&store, LinkEdit::replace(row, line, replacement), entries);
}

int RunMove(CommandCall call)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Moves a link to the place TO, the others making room. The "
                                                    "first link never moves, and nothing moves above it."));
    parser.addPositionalArgument(QStringLiteral("index"), QStringLiteral("The link to move."),
                                 QStringLiteral("INDEX"));
    parser.addPositionalArgument(QStringLiteral("to"), QStringLiteral("Its new index."), QStringLiteral("TO"));
    int status = ExitDone;
    if (!ParseCommand(&parser, &call, &status))
        return status;
    const QStringList places = parser.positionalArguments();
    if (places.size() != 2)
        return Fail(ExitFailed, QStringLiteral("move takes the index of a link and its new index."));

    LinkStore store = call.store();
    LinkEntries entries;
    if (!LoadList(&store, &entries, &status))
        return status;
    // Both places go through EntryAt, so TO must already be an index in the list. A TO past the
    // end fails with status 1.
    const int row = EntryAt(entries, places.at(0), &status);
    if (row < 0)
        return status;
    const int to = EntryAt(entries, places.at(1), &status);
    if (to < 0)
        return status;
    if (const QString refusal = FirstEntryRefusal(LinkEdit::Kind::Move, row, to); !refusal.isEmpty())
        return Fail(ExitNothing, refusal);
    // The move is given as an offset. Moving 5 to 2 gives -3, and moving 2 to 5 gives +3.
    return commitAndPrint(&store, LinkEdit::move(row, entries.line(row), to - row), entries);
}
