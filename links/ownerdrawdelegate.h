#pragma once

#include <QStyledItemDelegate>

#include <memory>

class SiteIconLookup;

// Draws the links list as the owner-drawn list box did: each description
// one pixel in from the top left, the first entry bold (bold italic while
// selected), nothing else. A description too long for the row ends in "…";
// a row without one shows its URL, dimmed. When the cache holds sites'
// icons, each row's stands at its left (siteiconlookup.h); a link "tolvane
// check" found dead or moved is marked at its right (linkfindingmark.h).
// Row heights come from the fonts alone, measured once: the view asks for
// every row, and a million rows must not each be laid out as text.
class OwnerDrawDelegate : public QStyledItemDelegate
{
public:
    explicit OwnerDrawDelegate(const QFont &font, QObject *parent = nullptr);
    ~OwnerDrawDelegate() override;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Whether every row is as high as the first, so the view may skip asking.
    bool uniformHeights() const { return m_firstItemHeight == m_itemHeight; }

private:
    static bool isFirstEntry(const QModelIndex &index);
    // Draws the row's site icon in `row`; returns how far the text moves right.
    int drawSiteIcon(QPainter *painter, const QRect &row, const QModelIndex &index) const;

    int m_itemHeight;
    int m_firstItemHeight;
    std::unique_ptr<SiteIconLookup> m_icons;
};
