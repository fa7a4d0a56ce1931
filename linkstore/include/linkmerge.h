#pragma once

#include "linkedit.h"
#include "linkfile.h"

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

// Merging two link lists that were changed apart (two machines between
// syncs, two branches of a dotfiles repository) against the list both came
// from. Lines are compared by their bytes as a save writes them
// ("description|URL": a line without "|" is the same as "|" and it). Each
// line of a side is found as an entry of the base, or as a new one:
// - unchanged, where the two lists match line for line;
// - moved, where it equals a base line the side no longer has in its place;
// - edited, where it stands between the same unchanged neighbours as a base
//   line it shares its URL or its description with, a part that no other
//   line left over there holds on either list, and the other side does not
//   hold the same line as another entry or a new one;
// - else new: a line that kept neither part of the one it replaced is a new
//   link, and the old one removed.
// The merge follows entries, not bytes, so that it comes out the same
// whichever side is ours but for the order of what both sides put in one
// place. It never loses a link:
// - an entry added on either side is kept; added on both, it is kept once;
// - an entry removed on one side and untouched, or only moved, on the other
//   is removed;
// - an edit or a move made on one side is made, both of them when one side
//   edited an entry and the other moved it, and an entry inserted next to
//   one the other side edited stays next to it;
// - an entry edited differently on both sides is kept in both versions, ours
//   then theirs, next to each other; one edited on one side and removed on
//   the other is kept as edited;
// - an entry both sides still have is never dropped (of duplicates, as many
//   as the side that added copies has, else as few as either side has).
// The order is ours where both sides changed it: an entry moved on both
// sides stands where ours has it.
//
// The merged list is in the encoding of ours, with ours' byte-order mark;
// a list of plain ASCII says nothing of its encoding, and then that of
// theirs (or else of the base) is kept, so that a Windows-1252 list stays
// one. Lines of the other lists are compared and kept in that encoding:
// a UTF-8 and a Windows-1252 copy of one list are the same entries. The
// anchor line is always the first.
struct LinkMerge
{
    LinkEntries entries;

    // What the merge changed in ours: entries added, removed, edited where
    // they stand, and moved.
    int added = 0;
    int removed = 0;
    int edited = 0;
    int moved = 0;
    // Entries edited differently on both sides, and only those: ours'
    // version and theirs', both kept (theirs is not counted as added).
    std::vector<std::pair<LinkLine, LinkLine>> editedOnBoth;

    // Entries the merged list would keep whose text its encoding has no
    // bytes for (an emoji from a UTF-8 copy, for a Windows-1252 list), each
    // as "description" (URL). The merge then fails: nothing is changed, so
    // that the other copy stays for the user.
    QStringList unholdable;

    // Saved, but the folder could not be synced, or a merged conflict copy
    // stays (MergeLinkFiles(), MergeConflictCopy()).
    QString warning;
    // MergeConflictCopy() removed the copy.
    bool copyRemoved = false;

    bool changesOurs() const { return added + removed + edited + moved > 0 || !editedOnBoth.empty(); }
};

// One sentence for a command to print: what the merge changed in ours.
QString LinkMergeSummary(const LinkMerge &merge);
