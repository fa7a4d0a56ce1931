#pragma once

#include "linkfile.h"

#include <QString>

// A merge brings lines from another copy of the list, which may be anything
// a disk or a sync tool left under that name. Each line that `merged` holds
// and `ours` does not must be one the dialog could have written: the same
// value rules as a typed link. Empty when they all are, else the refusal of
// the first that is not, naming `theirsName` and the line's number there.
QString IncomingLineRefusal(const LinkEntries &ours, const LinkEntries &merged, const LinkEntries &theirs,
                            const QString &theirsName);
