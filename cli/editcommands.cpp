// add, rm, edit and move: the dialog's changes, with its refusals in its
// words, saved through the store as one change each.
#include "command.h"
#include "linkfileaccess.h"
#include "linkrecords.h"
#include "linkvalues.h"

#include <algorithm>
#include <set>

namespace {

// Loads the list; a file that cannot be written is said so when it is saved.
bool loadForChange(LinkFileAccess *file, LinkEntries *entries, int *status)
{
    QString error;
    if (!file->load(entries, &error)) {
        *status = Fail(ExitFailed, error);
        return false;
    }
    return true;
}

int save(LinkFileAccess *file, const LinkChange &change, LinkEntries *entries, LinkEditPlace *place = nullptr)
{
    QString error;
    switch (file->commit(change, entries, &error, place)) {
    case LinkFileAccess::Saved::Yes:
        if (!file->warning().isEmpty())
            PrintNote(file->warning());
        return ExitDone;
    case LinkFileAccess::Saved::NotApplied:
        return Fail(ExitNothing, error);
    case LinkFileAccess::Saved::Failed:
        break;
    }
    return Fail(ExitFailed, error);
}

std::string bytesIn(const QString &text, LinkEncoding encoding)
{
    // Only text the refusals let through comes here.
    QByteArray bytes;
    QString unused;
    EncodeLinkText(text, encoding, &bytes, &unused);
    return bytes.toStdString();
}

// An entry named by its index: a number of the list, or why not.
int entryAt(const LinkEntries &entries, const QString &text, int *status)
{
    const int row = ParseIndex(text);
    if (row < 0) {
        *status = Fail(ExitFailed, QStringLiteral("\"%1\" is not an index; \"tolvane list\" shows them.").arg(text));
        return -1;
    }
    if (row >= entries.count()) {
        *status = Fail(ExitNothing, QStringLiteral("There is no link %1: the list has %2.").arg(row).arg(entries.count()));
        return -1;
    }
    return row;
}

void printEntry(const LinkEntries &entries, int row)
{
    LinkRecordWriter(LinkRecordWriter::Format::Text)
        .write(row, entries.description(row), entries.url(row), entries.encoding);
}

// Why `url` may not go into the list at `row` (-1 for a new link): another
// link has it, unless duplicates are allowed. Add and edit share this rule.
QString duplicateRefusal(const LinkEntries &entries, const QString &url, int row, const QString &anyway)
{
    const int existing = FindLinkUrl(entries, url, row);
    if (existing < 0)
        return {};
    return QStringLiteral("\"%1\" is already in the list as \"%2\" (link %3); --allow-duplicate %4.")
        .arg(TrimmedLinkValue(url), entries.text(entries.description(existing)))
        .arg(existing)
        .arg(anyway);
}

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
        QStringLiteral("Adds a link at the end, or below the link INDEX. Without a description the URL is "
                       "the description. Blanks around either are dropped; an empty URL, a line break or another "
                       "control character is refused. A URL already in the list is refused unless "
                       "--allow-duplicate."));
    const QCommandLineOption after(QStringLiteral("after"), QStringLiteral("Add it below this link."),
                                   QStringLiteral("INDEX"));
    const QCommandLineOption allowDuplicate = allowDuplicateOption(QStringLiteral("Add it"));
    parser.addOptions({after, allowDuplicate});
    parser.addPositionalArgument(QStringLiteral("url"), QStringLiteral("The link's URL."), QStringLiteral("URL"));
    parser.addPositionalArgument(QStringLiteral("description"), QStringLiteral("What the list shows."),
                                 QStringLiteral("[DESCRIPTION]"));
    int status = ExitDone;
    if (!ParseCommand(&parser, &call, &status))
        return status;
    const QStringList values = parser.positionalArguments();
    if (values.isEmpty() || values.size() > 2)
        return Fail(ExitFailed, QStringLiteral("add takes a URL and, if you like, a description."));
    const QString url = TrimmedLinkValue(values.at(0));
    const QString description = values.size() > 1 ? TrimmedLinkValue(values.at(1)) : url;

    LinkFileAccess file(call.fileName);
    LinkEntries entries;
    if (!loadForChange(&file, &entries, &status))
        return status;
    QString refusal = UrlRefusal(url, entries.encoding);
    if (refusal.isEmpty())
        refusal = DescriptionRefusal(description, entries.encoding);
    if (refusal.isEmpty() && !parser.isSet(allowDuplicate))
        refusal = duplicateRefusal(entries, url, -1, QStringLiteral("adds it anyway"));
    if (!refusal.isEmpty())
        return Fail(ExitNothing, refusal);

    LinkEdit edit;
    edit.kind = LinkEdit::Kind::Insert;
    edit.line = {bytesIn(description, entries.encoding), bytesIn(url, entries.encoding)};
    if (parser.isSet(after)) {
        const int below = entryAt(entries, parser.value(after), &status);
        if (below < 0)
            return status;
        edit.row = below + 1;
        edit.after = entries.line(below);
    } else {
        edit.atEnd = true;
        edit.row = int(entries.count());
    }
    LinkEditPlace place;
    status = save(&file, {edit}, &entries, &place);
    if (status == ExitDone)
        printEntry(entries, place.row);
    return status;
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

    LinkFileAccess file(call.fileName);
    LinkEntries entries;
    if (!loadForChange(&file, &entries, &status))
        return status;
    std::set<int> rows;
    for (const QString &name : names) {
        if (ParseIndex(name) >= 0) {
            const int row = entryAt(entries, name, &status);
            if (row < 0)
                return status;
            rows.insert(row);
            continue;
        }
        const int first = FindLinkUrl(entries, name);
        if (first < 0)
            return Fail(ExitNothing, QStringLiteral("No link has the URL \"%1\".").arg(name));
        const QString wanted = TrimmedLinkValue(name);
        for (int row = first; row < entries.count(); ++row) {
            if (ComparableUrl(entries.url(row), entries.encoding) == wanted)
                rows.insert(row);
        }
    }
    if (rows.count(0))
        return Fail(ExitNothing, FirstEntryIsKept());

    // From the bottom up, so that each row is still where it was read.
    LinkChange edits;
    for (auto row = rows.rbegin(); row != rows.rend(); ++row)
        edits.push_back({LinkEdit::Kind::Remove, *row, entries.line(*row), entries.line(*row - 1), false, {}, 0});
    const LinkEntries before = entries;
    status = save(&file, edits, &entries);
    if (status == ExitDone) {
        for (const int row : rows)
            printEntry(before, row);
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
    if (parser.positionalArguments().size() != 1 || (!parser.isSet(description) && !parser.isSet(url)))
        return Fail(ExitFailed, QStringLiteral("edit takes an index and --description, --url or both."));

    LinkFileAccess file(call.fileName);
    LinkEntries entries;
    if (!loadForChange(&file, &entries, &status))
        return status;
    const int row = entryAt(entries, parser.positionalArguments().first(), &status);
    if (row < 0)
        return status;
    if (row == 0)
        return Fail(ExitNothing, FirstEntryIsFixed());
    LinkEdit edit{LinkEdit::Kind::Replace, row, entries.line(row), {}, false, entries.line(row), 0};
    if (parser.isSet(description)) {
        const QString value = TrimmedLinkValue(parser.value(description));
        const QString refusal = DescriptionRefusal(value, entries.encoding);
        if (!refusal.isEmpty())
            return Fail(ExitNothing, refusal);
        edit.replacement.description = bytesIn(value, entries.encoding);
    }
    if (parser.isSet(url)) {
        const QString value = TrimmedLinkValue(parser.value(url));
        QString refusal = UrlRefusal(value, entries.encoding);
        if (refusal.isEmpty() && !parser.isSet(allowDuplicate))
            refusal = duplicateRefusal(entries, value, row, QStringLiteral("changes it anyway"));
        if (!refusal.isEmpty())
            return Fail(ExitNothing, refusal);
        edit.replacement.url = bytesIn(value, entries.encoding);
    }
    LinkEditPlace place;
    status = save(&file, {edit}, &entries, &place);
    if (status == ExitDone)
        printEntry(entries, place.row);
    return status;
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

    LinkFileAccess file(call.fileName);
    LinkEntries entries;
    if (!loadForChange(&file, &entries, &status))
        return status;
    const int row = entryAt(entries, places.at(0), &status);
    if (row < 0)
        return status;
    const int to = entryAt(entries, places.at(1), &status);
    if (to < 0)
        return status;
    if (row == 0 || to == 0)
        return Fail(ExitNothing, row == 0 ? FirstEntryIsFixed()
                                          : QStringLiteral("Nothing moves above the first link: it stays on top."));
    const LinkEdit edit{LinkEdit::Kind::Move, row, entries.line(row), {}, false, {}, to - row};
    LinkEditPlace place;
    status = save(&file, {edit}, &entries, &place);
    if (status == ExitDone)
        printEntry(entries, place.row);
    return status;
}
