#pragma once

#include <QString>

#include <vector>

// A copy of the links file that a sync tool left beside it when two
// machines changed the file between syncs: the tool kept one machine's
// version under the file's name and renamed the other.
struct ConflictCopy
{
    QString fileName;
    // The tool whose naming the copy has, for the user to recognise it.
    QString tool;
};

// The conflict copies of `linksFile` in its folder, by the names the sync
// tools give them (for VdTolvane.dat):
//   Syncthing            VdTolvane.sync-conflict-20261213-065400-ABCDEFG.dat
//   Nextcloud, ownCloud  VdTolvane (conflicted copy 2026-12-13 065400).dat
//                        (with the user's name before the date, as newer
//                        clients write it; older ownCloud clients wrote
//                        VdTolvane_conflict-20261213-065400.dat)
//   Dropbox              VdTolvane (Ann's conflicted copy 2026-12-13).dat
//                        (and " (1)", " (2)" after the date for more of a day)
// Every entry so named is listed, a folder, a FIFO or a symbolic link too:
// reading it (ConflictCopyChange()) refuses it with the reason, so that
// none is passed over in silence. Sorted by name, so oldest first for each
// tool.
std::vector<ConflictCopy> FindConflictCopies(const QString &linksFile);
