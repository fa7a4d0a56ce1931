// import and export: the browsers' bookmark files in and out.
#include "bookmarkexport.h"
#include "bookmarkhtml.h"
#include "bookmarkimport.h"
#include "command.h"
#include "linkrecords.h"
#include "standardoutput.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace {

// A bookmark file's titles and URLs are anyone's text: each is a record's
// field, so that none can break its line or drive the terminal.
void printPlanned(const char *what, const std::vector<ImportedBookmark> &links)
{
    for (const ImportedBookmark &link : links) {
        QByteArray line = QByteArray(what) + '\t' + RecordField(link.description) + '\t' + RecordField(link.url);
        if (!link.reason.isEmpty())
            line += '\t' + RecordField(link.reason);
        line += '\n';
        WriteStandardOutput({line.constData(), size_t(line.size())});
    }
}

// Compares device and inode, so two names for one file (a symlink, or a relative and an absolute
// path) match; a stat that fails, as it does for a new name, counts as not the same.
bool sameFile(const QString &one, const QString &other)
{
    struct stat first {};
    struct stat second {};
    return ::stat(QFile::encodeName(one).constData(), &first) == 0
           && ::stat(QFile::encodeName(other).constData(), &second) == 0 && first.st_dev == second.st_dev
           && first.st_ino == second.st_ino;
}

} // namespace

// Loads the list, streams the bookmark file through the planner, then either prints the plan or
// commits its edits in one store commit; nothing is written when the read fails or the plan is
// empty.
int RunImport(CommandCall call)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Adds the links of a bookmark file that Firefox, Chromium or Edge exported, at the end of the list in "
        "the file's order, in one save. Skipped: URLs already in the list or earlier in the file, and "
        "whatever is not an http, https, ftp or file link (bookmarklets, place:, about:, data:). The whole "
        "file is read, as a browser reads it: a byte its charset cannot decode, a NUL or a reference to no "
        "character becomes U+FFFD; should the file still not read to its end, or end inside a tag as a file "
        "cut short does, nothing is added."));
    const QCommandLineOption dryRun(QStringLiteral("dry-run"),
                                    QStringLiteral("Print what would be added and skipped; write nothing."));
    const QCommandLineOption folders(
        QStringLiteral("folders"),
        QStringLiteral("Put the folders before the title: \"Toolbar / Qt / Title\". A path longer than %1 "
                       "characters keeps its innermost folders: \"\u2026 / Qt / Title\".")
            .arg(MaxBookmarkFolderPath));
    parser.addOptions({dryRun, folders});
    parser.addPositionalArgument(QStringLiteral("file"),
                                 QStringLiteral("The exported bookmarks (HTML); - reads them from stdin."),
                                 QStringLiteral("FILE"));
    int status = ExitDone;
    // ParseCommand sets the status for help (ExitDone) or for a bad option, and the command
    // returns it unchanged.
    if (!ParseCommand(&parser, &call, &status))
        return status;
    if (parser.positionalArguments().size() != 1)
        return Fail(ExitFailed, QStringLiteral("import takes one bookmark file."));
    const QString bookmarkFile = parser.positionalArguments().first();
    // Only a lone "-" means stdin, so a file really named - has to be given as ./-.
    const bool fromStdin = bookmarkFile == QLatin1String("-");

    LinkStore store = call.store();
    LinkEntries entries;
    if (!LoadList(&store, &entries, &status))
        return status;
    QString error;
    // Planned as it is read: the bookmarks themselves are never all held.
    BookmarkImportPlanner planner(
        entries, parser.isSet(folders) ? BookmarkFolders::InDescription : BookmarkFolders::Dropped);
    const BookmarkVisitor plan = [&planner](const Bookmark &bookmark) { planner.add(bookmark); };
    // Both readers call plan for each bookmark as it is parsed; when they return false, whatever
    // the planner gathered goes unused, so nothing is added.
    const bool read = fromStdin ? ReadBookmarkStream(fileno(stdin), QStringLiteral("standard input"), plan, &error)
                                : ReadBookmarks(bookmarkFile, plan, &error);
    if (!read)
        return Fail(ExitFailed, error);
    BookmarkImport planned = planner.take();
    // An empty plan ends with ExitNothing rather than the ExitFailed of a failed read, so a script
    // can tell the two apart.
    if (planned.isEmpty())
        return Fail(ExitNothing, fromStdin ? QStringLiteral("Standard input holds no bookmarks.")
                                           : QStringLiteral("\"%1\" holds no bookmarks.")
                                                 .arg(QDir::toNativeSeparators(bookmarkFile)));
    // The dry run prints every planned line but never touches the store, so the list stays as it
    // was loaded.
    if (parser.isSet(dryRun)) {
        printPlanned("add", planned.added);
        printPlanned("duplicate", planned.duplicates);
        printPlanned("skip", planned.skipped);
        PrintLine(QStringLiteral("Dry run, nothing written: ") + planned.summary());
        return ExitDone;
    }
    // The plan's text is not needed once its lines are made.
    const LinkChange edits = planned.edits(entries);
    // The summary is taken first because it comes from the plan, which is cleared on the next
    // line.
    const QString summary = planned.summary();
    planned = {};
    // The commit gets the entries that the edits were planned against; CommitStatus turns its
    // outcome into the exit status and prints any message.
    status = CommitStatus(store.commit(edits, entries));
    // The summary is printed only after a save, never after a commit that failed or was not
    // applied.
    if (status == ExitDone)
        PrintLine(summary);
    return status;
}

// Writes the HTML either to stdout or, through WriteBookmarkFile, to a named file once the links
// file itself has been refused; the list is only read.
int RunExport(CommandCall call)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Writes the links as a bookmark file (HTML, UTF-8) that Firefox, Chromium and Edge "
                       "import, to FILE, or to stdout without one or with \"-\". FILE is replaced whole or "
                       "not at all; it must be a regular file (a link to one is followed) or a new name."));
    parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("Where to write it; \"-\": stdout."),
                                 QStringLiteral("[FILE]"));
    int status = ExitDone;
    if (!ParseCommand(&parser, &call, &status))
        return status;
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1)
        return Fail(ExitFailed, QStringLiteral("export takes at most one file."));
    // No argument and "-" both mean stdout; an empty argument ("") is refused instead of being
    // taken as a file name.
    const QString target = files.isEmpty() ? QStringLiteral("-") : files.first();
    if (target.isEmpty())
        return Fail(ExitFailed, QStringLiteral("export needs a file name, or \"-\" for stdout."));

    LinkStore store = call.store();
    LinkEntries entries;
    if (!LoadList(&store, &entries, &status))
        return status;
    QString error;
    if (target == QLatin1String("-")) {
        // Stdout gets the HTML alone, with no summary line, so that the output is the bookmark
        // file and nothing else.
        const QByteArray html = BookmarkHtml(entries);
        WriteStandardOutput({html.constData(), size_t(html.size())});
        return ExitDone;
    }
    // The native separators are only for the messages; target itself is the path that gets opened.
    const QString shownTarget = QDir::toNativeSeparators(target);
    // Only the store writes the links file, under its lock.
    if (sameFile(target, store.fileName()))
        return Fail(ExitFailed, QStringLiteral("Could not write the bookmark file \"%1\": it is the links file "
                                               "itself.")
                                    .arg(shownTarget));
    QString warning;
    // A warning reports something that did not stop the write; it is printed as a note, and the
    // export still succeeds.
    if (!WriteBookmarkFile(target, entries, &error, &warning))
        return Fail(ExitFailed, error);
    if (!warning.isEmpty())
        PrintNote(warning);
    // The count is entries.count(), every line of the list as loaded.
    PrintLine(QStringLiteral("%1 links written to \"%2\".").arg(entries.count()).arg(shownTarget));
    return ExitDone;
}
