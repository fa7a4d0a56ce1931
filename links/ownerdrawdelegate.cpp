#include "ownerdrawdelegate.h"

#include <utility>

OwnerDrawDelegate::OwnerDrawDelegate(DrawItem draw, MeasureItem measure, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_draw(std::move(draw))
    , m_measure(std::move(measure))
{
}

void OwnerDrawDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    m_draw(painter, option, index);
}

QSize OwnerDrawDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    return {option.rect.width(), m_measure(index.row())};
}
