#pragma once

#include "linkedit.h"
#include "linkfile.h"

#include <QString>

enum class LinkEditOutcome {
    Applied,
    Gone,      // the entry it names is not in the list: nothing changed
    Refused,   // it would break the file (a line break in a value, the first entry)
    Unchanged, // a move that cannot go further, or an edit of the first entry: nothing to do
};

// Applies `edit` to `entries`. The entries it names are found by their bytes,
// the edit's row choosing among equal lines (and, for a removal, the entry
// above it), so that an edit made on an older copy of the list lands on the
// same entry in a newer one. An Insert goes below its `after` entry, at the
// end when `atEnd` or when that entry is gone, at the top when its row is 0.
// The anchor entry on top is never removed, the first entry never replaced
// or moved, and nothing moves onto row 0. Unless Applied, the list is
// unchanged and *reason says why.
LinkEditOutcome ApplyLinkEdit(LinkEntries *entries, const LinkEdit &edit, LinkEditPlace *place, QString *reason);
