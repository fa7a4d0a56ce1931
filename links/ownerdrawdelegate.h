#pragma once

#include <QStyledItemDelegate>

#include <functional>

// Lets the owner of a list draw and measure its items, the way an owner-drawn
// list box hands both to its form. Measuring must be cheap: the view asks for
// every row's height.
class OwnerDrawDelegate : public QStyledItemDelegate
{
public:
    using DrawItem = std::function<void(QPainter *, const QStyleOptionViewItem &, const QModelIndex &)>;
    using MeasureItem = std::function<int(int row)>;

    OwnerDrawDelegate(DrawItem draw, MeasureItem measure, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    DrawItem m_draw;
    MeasureItem m_measure;
};
