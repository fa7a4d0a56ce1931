// merge: git's merge driver for a links file kept in a repository.
// conflicts: the copies a sync tool left beside the links file, merged in.
#include "command.h"

#include "conflictcopies.h"
#include "linkmergefile.h"
#include "linkrecords.h"
#include "linkstore.h"
#include "standardoutput.h"

#include <QDir>

#include <algorithm>

namespace {

QString shown(const QString &fileName)
{
    return QDir::toNativeSeparators(fileName);
}

void printMerged(const LinkMerge &merge)
{
    PrintLine(LinkMergeSummary(merge));
    // Both versions are in the list now, for the user to choose from.
    for (const auto &[ours, theirs] : merge.editedOnBoth) {
        for (const LinkLine &line : {ours, theirs}) {
            const QByteArray record = "both\t" + RecordField(merge.entries.text(line.description)) + '\t'
                                      + RecordField(merge.entries.text(line.url)) + '\n';
            WriteStandardOutput({record.constData(), size_t(record.size())});
        }
    }
    if (!merge.warning.isEmpty())
        PrintNote(merge.warning);
}

// What merging `copy` into `links` would add, one line per link.
int printWhatCopyAdds(const LinkEntries &links, const ConflictCopy &copy)
{
    LinkChange change;
    FileStamp read;
    QString error;
    if (!ConflictCopyChange(links, copy.fileName, &change, &read, &error)) {
        PrintLine(QStringLiteral("%1 (%2): cannot be merged").arg(shown(copy.fileName), copy.tool));
        return Fail(ExitFailed, error);
    }
    if (change.empty()) {
        PrintLine(QStringLiteral("%1 (%2): adds nothing").arg(shown(copy.fileName), copy.tool));
        return ExitDone;
    }
    PrintLine(QStringLiteral("%1 (%2): %3 to add")
                  .arg(shown(copy.fileName), copy.tool,
                       change.size() == 1 ? QStringLiteral("1 link") : QStringLiteral("%1 links").arg(change.size())));
    for (const LinkEdit &insert : change) {
        const QByteArray record = "add\t" + RecordField(links.text(insert.line.description)) + '\t'
                                  + RecordField(links.text(insert.line.url)) + '\n';
        WriteStandardOutput({record.constData(), size_t(record.size())});
    }
    return ExitDone;
}

int mergeCopy(LinkStore *store, const ConflictCopy &copy)
{
    LinkMerge merge;
    QString error;
    if (!MergeConflictCopy(store, copy.fileName, &merge, &error))
        return Fail(ExitFailed, error + QStringLiteral(" The copy is kept."));
    PrintLine(QStringLiteral("%1 (%2): %3").arg(shown(copy.fileName), copy.tool, LinkMergeSummary(merge)));
    if (!merge.warning.isEmpty())
        PrintNote(merge.warning);
    return ExitDone;
}

} // namespace

int RunMerge(CommandCall call)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Merges the links file THEIRS into OURS against BASE, the version both came from, and saves the result as "
        "OURS: git's merge driver for a links file (git passes %O %A %B). Links added on either side are kept, "
        "links removed on one side and untouched on the other are removed, and a link edited differently on both "
        "sides is kept in both versions. Without a base (--no-base, or BASE empty or missing) the merge is a "
        "union: nothing is removed.\n\nIn a repository (.gitattributes committed once; the git config line in "
        "every clone, since it is not pushed):\n"
        "  .gitattributes:  VdTolvane.dat merge=tolvane\n"
        "  git config merge.tolvane.driver \"$(command -v tolvane) merge %O %A %B\"\n"
        "A clone whose driver cannot be run stops with a conflict but leaves the file as ours, with no markers: "
        "merge git's three versions (git show :1:VdTolvane.dat, :2:, :3:) with this command before git add."));
    const QCommandLineOption noBase(QStringLiteral("no-base"),
                                    QStringLiteral("Merge as a union, whatever BASE holds (BASE may be left out)."));
    parser.addOption(noBase);
    parser.addPositionalArgument(QStringLiteral("base"), QStringLiteral("The version both came from."),
                                 QStringLiteral("BASE"));
    parser.addPositionalArgument(QStringLiteral("ours"), QStringLiteral("The list merged into, and the result."),
                                 QStringLiteral("OURS"));
    parser.addPositionalArgument(QStringLiteral("theirs"), QStringLiteral("The list merged in."),
                                 QStringLiteral("THEIRS"));
    int status = ExitDone;
    if (!ParseCommand(&parser, &call, &status))
        return status;
    QStringList files = parser.positionalArguments();
    const bool union_ = parser.isSet(noBase);
    if (union_ && files.size() == 2)
        files.prepend(QString());
    if (files.size() != 3)
        return Fail(ExitFailed, QStringLiteral("merge takes three files: BASE OURS THEIRS."));
    if (files.at(1).isEmpty() || files.at(2).isEmpty())
        return Fail(ExitFailed, QStringLiteral("merge needs the names of OURS and THEIRS."));

    LinkMerge merge;
    QString error;
    if (!MergeLinkFiles(union_ ? QString() : files.at(0), files.at(1), files.at(2), &merge, &error))
        return Fail(ExitFailed, error);
    printMerged(merge);
    return ExitDone;
}

int RunConflicts(CommandCall call)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Lists the conflict copies that Syncthing, Nextcloud, ownCloud or Dropbox left beside the links file, and "
        "the links each would add. With --merge, merges each into the list (a union: nothing is removed) and "
        "removes it once the list is saved; a copy that cannot be merged stays, with the reason. Exit status 1 "
        "when there is no copy to list."));
    const QCommandLineOption merge(QStringLiteral("merge"),
                                   QStringLiteral("Merge every copy into the list, then remove it."));
    parser.addOption(merge);
    int status = ExitDone;
    if (!ParseCommand(&parser, &call, &status))
        return status;
    if (!parser.positionalArguments().isEmpty())
        return Fail(ExitFailed, QStringLiteral("conflicts takes no arguments."));

    const std::vector<ConflictCopy> copies = FindConflictCopies(call.fileName);
    if (copies.empty()) {
        PrintNote(QStringLiteral("No conflict copies beside \"%1\".").arg(shown(call.fileName)));
        return parser.isSet(merge) ? ExitDone : ExitNothing;
    }
    LinkStore store = call.store();
    if (parser.isSet(merge)) {
        for (const ConflictCopy &copy : copies)
            status = std::max(status, mergeCopy(&store, copy));
        return status;
    }
    LinkEntries links;
    if (!LoadList(&store, &links, &status))
        return status;
    for (const ConflictCopy &copy : copies)
        status = std::max(status, printWhatCopyAdds(links, copy));
    return status;
}
