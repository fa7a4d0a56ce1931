/*
 * Applies one edit (insert, remove, replace or move) to the link entries in two steps. locate
 * finds where the edit lands in the current list and enforces the rules for the first entry and
 * for values the file cannot hold. It fills *place, or *reason with the outcome. Only when locate
 * reports Applied does applyAt change the entries at that place. findLine matches an entry's exact
 * bytes near a remembered row, so an edit made on an older list still finds its entry, and
 * LinkEntries::findLine uses the same search.
 */
#include "linkedits.h"

#include "linkentrieslines.h"
#include "linktext.h"
#include "linkvalues.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace {

std::string_view view(const std::string &s)
{
    return {s.data(), s.size()};
}

// Equal only when both description and URL match byte for byte.
bool isLine(const LinkEntries &entries, qsizetype i, const LinkLine &line)
{
    return entries.description(i) == view(line.description) && entries.url(i) == view(line.url);
}

// The row of `line` nearest to `row`, from `first` on, the upper of two
// equally near; one with `above` just above it is preferred when
// `preferAbove`. -1 when there is none.
int findLine(const LinkEntries &entries, const LinkLine &line, int row, int first, const LinkLine *preferAbove)
{
    // Most often the list is the one the edit was made on: its row is right.
    if (row >= first && row < entries.count() && isLine(entries, row, line)
        && (!preferAbove || (row > 0 && isLine(entries, row - 1, *preferAbove))))
        return row;
    // A match with preferAbove directly above it beats any without, at any distance. Among equals
    // the strict '<' keeps the earlier row: for row 5 with matches at 3 and 7, 3 wins.
    int best = -1;
    bool bestAbove = false;
    long bestDistance = std::numeric_limits<long>::max();
    for (qsizetype i = first; i < entries.count(); ++i) {
        const long distance = std::labs(long(i) - long(row));
        // Farther below than the best: nothing further can beat it.
        if (i > row && distance > bestDistance && (bestAbove || !preferAbove))
            break;
        if (!isLine(entries, i, line))
            continue;
        const bool above = preferAbove && i > 0 && isLine(entries, i - 1, *preferAbove);
        if ((above && !bestAbove) || (above == bestAbove && distance < bestDistance)) {
            best = int(i);
            bestAbove = above;
            bestDistance = distance;
        }
    }
    return best;
}

QString describe(const LinkLine &line, LinkEncoding encoding)
{
    return QStringLiteral("\"%1\" (%2)")
        .arg(DecodeLinkText(line.description, encoding), DecodeLinkText(line.url, encoding));
}

// A value the file cannot hold as one entry.
bool breaksTheFile(const LinkLine &line)
{
    return line.description.find_first_of("|\r\n") != std::string::npos
           || line.url.find_first_of("\r\n") != std::string::npos;
}

LinkEditOutcome locate(const LinkEntries &entries, const LinkEdit &edit, LinkEditPlace *place, QString *reason)
{
    const auto refuse = [&](const QString &why) {
        *reason = why;
        return LinkEditOutcome::Refused;
    };
    const auto gone = [&] {
        *reason
            = QCoreApplication::translate("LinkEdits",
                                          "The link %1 no longer exists in the links file; another program changed or "
                                          "removed it.")
                  .arg(describe(edit.line, entries.encoding));
        return LinkEditOutcome::Gone;
    };
    const int count = int(entries.count());
    // The first entry stays on top: an edit that names it is told why.
    const bool anchorOnTop = count > 0 && LinkEntriesLines::of(entries).at(0) == AnchorLink();
    // Row 0 is refused for a Remove only while the anchor sits there. The answer is Unchanged with
    // the first-entry message, not Refused.
    const bool namesTheFirst = edit.row == 0 && count > 0 && isLine(entries, 0, edit.line)
                               && (edit.kind != LinkEdit::Kind::Remove || anchorOnTop);
    if (namesTheFirst && edit.kind != LinkEdit::Kind::Insert) {
        *reason = FirstEntryRefusal(edit.kind, 0);
        return LinkEditOutcome::Unchanged;
    }

    switch (edit.kind) {
    case LinkEdit::Kind::Insert: {
        if (breaksTheFile(edit.line))
            return refuse(QCoreApplication::translate(
                "LinkEdits", "A description cannot hold \"|\" or a line break, nor a URL a line break."));
        // For example, with edit.row 4 and the after entry now found at 6, the insert goes to row
        // 7. atEnd still places at count, but after stays recorded when it lies above. If the
        // after entry is gone, the insert goes to the end.
        const int after = edit.row > 0 ? findLine(entries, edit.after, edit.row - 1, 0, nullptr) : -1;
        const int row = edit.atEnd ? count : edit.row <= 0 ? 0 : after >= 0 ? after + 1 : count;
        *place = {row, after >= 0 && after < row ? after : -1};
        return LinkEditOutcome::Applied;
    }
    case LinkEdit::Kind::Remove: {
        // The anchor on top stays; anything else there (an insert made
        // without a selection, taken back) may go.
        const int row = findLine(entries, edit.line, edit.row, anchorOnTop ? 1 : 0, &edit.after);
        if (row < 0)
            return gone();
        *place = {row, -1};
        return LinkEditOutcome::Applied;
    }
    case LinkEdit::Kind::Replace: {
        if (breaksTheFile(edit.replacement))
            return refuse(QCoreApplication::translate(
                "LinkEdits", "A description cannot hold \"|\" or a line break, nor a URL a line break."));
        // The search starts at row 1, so an entry found only on row 0 counts as Gone.
        const int row = findLine(entries, edit.line, edit.row, 1, nullptr);
        if (row < 0)
            return gone();
        *place = {row, row};
        return LinkEditOutcome::Applied;
    }
    case LinkEdit::Kind::Move: {
        const int row = findLine(entries, edit.line, edit.row, 1, nullptr);
        if (row < 0)
            return gone();
        // Clamping keeps the move off row 0. Row 2 with delta -5 in 10 entries goes to 1. Finding
        // the row at 1 or later implies count is at least 2, so the range is never empty.
        const int to = std::clamp(row + edit.delta, 1, count - 1);
        if (to == row) {
            // Another writer may have taken away the entries it was to pass.
            *reason = QCoreApplication::translate("LinkEdits", "The link %1 cannot move further that way.")
                          .arg(describe(edit.line, entries.encoding));
            return LinkEditOutcome::Unchanged;
        }
        *place = {to, to, row};
        return LinkEditOutcome::Applied;
    }
    }
    // Reached only for a kind outside the enumerators handled above.
    return refuse(QCoreApplication::translate("LinkEdits", "Unknown kind of edit."));
}

// A Move removes first, so place.row counts in the shortened list. From 3 to 4 removes index 3 and
// inserts at 4, passing one entry.
void applyAt(LinkEntries *entries, const LinkEdit &edit, const LinkEditPlace &place)
{
    switch (edit.kind) {
    case LinkEdit::Kind::Insert:
        entries->insert(place.row, edit.line);
        break;
    case LinkEdit::Kind::Remove:
        entries->removeAt(place.row);
        break;
    case LinkEdit::Kind::Replace:
        entries->removeAt(place.row);
        entries->insert(place.row, edit.replacement);
        break;
    case LinkEdit::Kind::Move:
        entries->removeAt(place.fromRow);
        entries->insert(place.row, edit.line);
        break;
    }
}

} // namespace

// Searches the whole list from row 0, with no neighbour preference.
int LinkEntries::findLine(const LinkLine &line, int nearRow) const
{
    return ::findLine(*this, line, nearRow, 0, nullptr);
}

LinkEditOutcome ApplyLinkEdit(LinkEntries *entries, const LinkEdit &edit, LinkEditPlace *place, QString *reason)
{
    const LinkEditOutcome outcome = locate(*entries, edit, place, reason);
    if (outcome == LinkEditOutcome::Applied)
        applyAt(entries, edit, *place);
    return outcome;
}
