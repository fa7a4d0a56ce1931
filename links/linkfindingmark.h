#pragma once

#include "linkfindings.h"

#include <QColor>
#include <QRect>
#include <QString>
#include <QVariant>

class QFont;
class QModelIndex;
class QPainter;

// What the list shows of a finding of "tolvane check" (linkfindings.h) on
// the row of its line: a dead link struck through, a moved one as it is,
// each with a small round mark at the row's right end (a cross, an arrow)
// and its text drawn toward the mark's colour, unless selected; the row's
// height and the rows without one stay as they were. Its tooltip and what a
// screen reader says add the reason, or where it moved, and when.

// The model's LinkListModel::FindingRole for `finding`: its kind as an int,
// or nothing.
QVariant LinkFindingRoleValue(const LinkFinding *finding);

// What a row's tooltip adds, on lines of their own after a line break
// ("Dead link: HTTP 404 Not Found", "Checked 2025-01-31 17:05" in local
// time), or nothing.
QString LinkFindingToolTip(const LinkFinding *finding);

// What a screen reader says after the row's description and URL, or nothing.
QString LinkFindingSpoken(const LinkFinding *finding);

// The mark of the row `index`, in the row's rectangle `rowRect`; none when
// its line has no finding, and then it changes nothing.
class LinkFindingMark
{
public:
    LinkFindingMark(const QModelIndex &index, const QRect &rowRect);

    bool isShown() const { return m_shown; }
    // The description's font and the room it keeps clear of the mark.
    void restyle(QFont *font, QRect *textRect) const;
    // The description's colour.
    void tint(QColor *pen, bool selected) const;
    void paint(QPainter *painter) const;

private:
    QColor colour() const;

    bool m_shown = false;
    LinkFinding::Kind m_kind = LinkFinding::Kind::Dead;
    QRect m_mark;
};
