#pragma once

#include "linkmerge.h"

// The merges of lists in memory, behind LinkStore::merge() and the conflict
// copies' merge (linkmergefile.h).

// The three-way merge. An empty base makes it a union (UnionLinkLists()).
// False when an entry it would keep cannot be held (merge->unholdable);
// *error then names the first one and why.
bool MergeLinkLists(const LinkEntries &base, const LinkEntries &ours, const LinkEntries &theirs, LinkMerge *merge,
                    QString *error);

// The merge without a common base: nothing is removed, and an entry of
// theirs that ours lacks is added after the entry it follows in theirs
// (after ours' own entries there). Merging the same list twice adds nothing
// the second time.
bool UnionLinkLists(const LinkEntries &ours, const LinkEntries &theirs, LinkMerge *merge, QString *error);
