#include "linkmergefile.h"

#include "incominglines.h"
#include "linkmergelists.h"
#include "linkstore.h"
#include "safefileread.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace {

QString native(const QString &fileName)
{
    return QDir::toNativeSeparators(fileName);
}

// Which file to read a list from, and how far to trust it.
enum class Source {
    // A version git hands the merge driver; a missing base is an empty list.
    MergeInput,
    // A file a sync tool left beside the links file.
    ConflictCopy,
};

// Reads a list to merge, as the store reads its own file: only what no
// write overlapped. *stamp names the file read.
bool readList(const QString &fileName, Source source, bool mayBeMissing, LinkEntries *entries, FileStamp *stamp,
              QString *error)
{
    QByteArray bytes;
    QString reason;
    const ReadOutcome outcome = source == Source::ConflictCopy ? ReadOwnSettledFile(fileName, &bytes, stamp, &reason)
                                                               : ReadSettledFile(fileName, &bytes, stamp, &reason);
    switch (outcome) {
    case ReadOutcome::Missing:
        if (mayBeMissing) {
            *entries = LinkEntries{};
            return true;
        }
        reason = QCoreApplication::translate("LinkMerge", "there is no such file");
        break;
    case ReadOutcome::Failed:
        break;
    case ReadOutcome::Read:
        ParseLinks(std::move(bytes), entries);
        return true;
    }
    *error = QCoreApplication::translate("LinkMerge", "Could not read the links file \"%1\": %2.")
                 .arg(native(fileName), reason);
    return false;
}

} // namespace

bool MergeLinkFiles(const QString &baseFile, const QString &oursFile, const QString &theirsFile, LinkMerge *merge,
                    QString *error)
{
    *merge = LinkMerge{};
    LinkEntries base;
    LinkEntries theirs;
    FileStamp read;
    if ((!baseFile.isEmpty() && !readList(baseFile, Source::MergeInput, true, &base, &read, error))
        || !readList(theirsFile, Source::MergeInput, false, &theirs, &read, error))
        return false;
    LinkStore ours(oursFile);
    const LinkCommit result = ours.merge(base, theirs, theirsFile, merge);
    if (!result.saved()) {
        *error = result.message;
        return false;
    }
    return true;
}

bool MergeConflictCopy(LinkStore *store, const QString &copyFile, LinkMerge *merge, QString *error)
{
    // The way the dialog merges one: the copy's links as inserts, committed
    // as any change is, and the copy removed once they are safely saved.
    *merge = LinkMerge{};
    LinkEntries ours;
    if (!store->load(&ours, error))
        return false;
    LinkChange change;
    FileStamp read;
    if (!ConflictCopyChange(ours, copyFile, &change, &read, error))
        return false;
    const LinkCommit result = store->commit(change, ours);
    if (!result.saved()) {
        *error = result.message;
        return false;
    }
    merge->entries = result.entries;
    merge->added = int(change.size());
    merge->warning = result.warning;
    QString kept;
    merge->copyRemoved = RemoveMergedConflictCopy(copyFile, read, merge->warning, &kept);
    if (!merge->copyRemoved)
        merge->warning = merge->warning.isEmpty() ? kept : merge->warning + QLatin1Char(' ') + kept;
    return true;
}

bool RemoveMergedConflictCopy(const QString &copyFile, const FileStamp &merged, const QString &saveWarning,
                              QString *why)
{
    // Until the folder is synced, the saved list may still be lost with the
    // power: the copy stays as the other place of its links.
    if (!saveWarning.isEmpty()) {
        *why = QCoreApplication::translate("LinkMerge", "\"%1\" is kept until its links are safely saved.")
                   .arg(native(copyFile));
        return false;
    }
    // What was merged, not what stands under its name now.
    struct stat now {};
    if (::lstat(QFile::encodeName(copyFile).constData(), &now) != 0 || now.st_dev != merged.device
        || now.st_ino != merged.inode) {
        *why = QCoreApplication::translate("LinkMerge", "\"%1\" was replaced while it was merged, and is kept.")
                   .arg(native(copyFile));
        return false;
    }
    QFile copy(copyFile);
    if (!copy.remove()) {
        *why = QCoreApplication::translate("LinkMerge", "\"%1\" is merged but could not be removed: %2.")
                   .arg(native(copyFile), copy.errorString());
        return false;
    }
    return true;
}

bool ConflictCopyChange(const LinkEntries &ours, const QString &copyFile, LinkChange *change, FileStamp *read,
                        QString *error)
{
    change->clear();
    LinkEntries theirs;
    if (!readList(copyFile, Source::ConflictCopy, false, &theirs, read, error))
        return false;
    LinkMerge merge;
    QString why;
    if (!UnionLinkLists(ours, theirs, &merge, &why)) {
        *error = QCoreApplication::translate("LinkMerge", "Could not merge \"%1\". %2").arg(native(copyFile), why);
        return false;
    }
    *error = IncomingLineRefusal(ours, merge.entries, theirs, copyFile);
    if (!error->isEmpty())
        return false;
    // A union keeps every entry of ours in its order: what is not ours was
    // inserted, below the entry before it.
    const LinkEntries &merged = merge.entries;
    qsizetype oursRow = 0;
    for (qsizetype row = 0; row < merged.count(); ++row) {
        LinkLine line = merged.line(row);
        if (oursRow < ours.count() && line == ours.line(oursRow)) {
            ++oursRow;
            continue;
        }
        if (merged.encoding != ours.encoding) {
            LinkLine converted;
            QByteArray bytes;
            if (!EncodeLinkText(merged.text(line.description), ours.encoding, &bytes, &why)) {
                *error = QCoreApplication::translate("LinkMerge", "Could not merge \"%1\". %2").arg(native(copyFile), why);
                return false;
            }
            converted.description = bytes.toStdString();
            if (!EncodeLinkText(merged.text(line.url), ours.encoding, &bytes, &why)) {
                *error = QCoreApplication::translate("LinkMerge", "Could not merge \"%1\". %2").arg(native(copyFile), why);
                return false;
            }
            converted.url = bytes.toStdString();
            line = std::move(converted);
        }
        LinkEdit insert;
        insert.kind = LinkEdit::Kind::Insert;
        insert.row = int(row);
        insert.line = std::move(line);
        if (row == 0)
            insert.atEnd = true; // into an empty list
        else if (!change->empty() && change->back().row == int(row) - 1)
            insert.after = change->back().line;
        else
            insert.after = merged.line(row - 1);
        change->push_back(std::move(insert));
    }
    if (oursRow < ours.count()) {
        *error = QCoreApplication::translate("LinkMerge", "Could not merge \"%1\": merging it would take links out of "
                                                          "the list.")
                     .arg(native(copyFile));
        change->clear();
        return false;
    }
    return true;
}
