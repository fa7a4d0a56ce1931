#pragma once

#include "filestamp.h"
#include "linkmerge.h"

#include <QString>

class LinkStore;

// Merges the links file `theirsFile` into `oursFile` against `baseFile`, the
// version both came from, and saves the result as `oursFile`: git's merge
// driver (%O %A %B). No `baseFile`, or one that is missing or empty, makes
// the merge a union. Ours is merged and saved by its store
// (LinkStore::merge()), as every change to a links file is. False when
// nothing was saved, with *error naming the file and the reason (a file that
// cannot be read, a line it brings that no link may be, a link its encoding
// cannot hold, a result larger than a links file may be, a save that failed).
bool MergeLinkFiles(const QString &baseFile, const QString &oursFile, const QString &theirsFile, LinkMerge *merge,
                    QString *error);

// Merges `copyFile`, a sync tool's conflict copy of the store's file
// (conflictcopies.h), into it as the dialog does (ConflictCopyChange(), then
// LinkStore::commit()), and then removes the copy: only once the merged list
// is saved and its folder synced, so that a link is always in one of them. A
// copy that adds nothing is removed too. Merging the same copy twice adds
// nothing the second time. False when nothing was saved and the copy is
// where it was; true with merge->copyRemoved false and merge->warning saying
// why when it stays.
bool MergeConflictCopy(LinkStore *store, const QString &copyFile, LinkMerge *merge, QString *error);

// The union of a conflict copy with `ours`, the list a client shows, as
// edits: an insert for each entry of the copy that ours lacks, below the
// entry before it, so that it is saved through LinkStore::commit() and
// undone as one step. An empty change when the copy adds nothing. The copy
// is read only as what it claims to be (never through a symbolic link, only
// this user's regular file with no other name); *read names the file read,
// for RemoveMergedConflictCopy(). False, with *error naming the copy and the
// reason, when it cannot be read, a line of it is no link the dialog could
// have written, or its links cannot be held in ours' encoding.
bool ConflictCopyChange(const LinkEntries &ours, const QString &copyFile, LinkChange *change, FileStamp *read,
                        QString *error);

// Removes a conflict copy whose links are in the list now, which was saved
// with `saveWarning` (LinkCommit::warning; empty when the list and its folder
// were synced): while the saved list may still be lost with the power, the
// copy stays, and so does a file that is no longer the one `merged` read.
// False, with *why naming the copy and the reason, when it stays.
bool RemoveMergedConflictCopy(const QString &copyFile, const FileStamp &merged, const QString &saveWarning,
                              QString *why);
