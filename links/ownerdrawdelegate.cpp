#include "ownerdrawdelegate.h"

#include "linkfindingmark.h"
#include "linklistmodel.h"
#include "linkvalues.h"
#include "siteiconlookup.h"

#include <QPainter>

namespace {

QFont boldOf(QFont font)
{
    font.setBold(true);
    return font;
}

} // namespace

OwnerDrawDelegate::OwnerDrawDelegate(const QFont &font, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_itemHeight(QFontMetrics(font).height() + 1)
    , m_firstItemHeight(QFontMetrics(boldOf(font)).height() + 1)
    , m_icons(std::make_unique<SiteIconLookup>(m_itemHeight - 2))
{
}

OwnerDrawDelegate::~OwnerDrawDelegate() = default;

int OwnerDrawDelegate::drawSiteIcon(QPainter *painter, const QRect &row, const QModelIndex &index) const
{
    if (!m_icons->any())
        return 0;
    const int side = m_icons->side();
    const QPixmap icon = m_icons->iconFor(index.data(LinkListModel::UrlRole).toString());
    if (!icon.isNull())
        painter->drawPixmap(row.left() + 1 + (side - icon.width()) / 2, row.top() + 1 + (side - icon.height()) / 2, icon);
    // Every row leaves the room, so that the descriptions line up.
    return side + 2;
}

bool OwnerDrawDelegate::isFirstEntry(const QModelIndex &index)
{
    // Entry 0 is always the first row shown when it is shown at all.
    return index.row() == 0 && index.data(LinkListModel::FirstEntryRole).toBool();
}

void OwnerDrawDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    QFont font = option.font;
    if (isFirstEntry(index)) {
        font.setBold(true);
        font.setItalic(selected);
    }

    const QPalette::ColorGroup group = !option.state.testFlag(QStyle::State_Enabled) ? QPalette::Disabled
                                       : option.state.testFlag(QStyle::State_Active) ? QPalette::Normal
                                                                                     : QPalette::Inactive;
    // A row without a description would show nothing: its URL stands in,
    // dimmed, so the row is seen and can be told apart.
    QString shown = index.data().toString();
    const bool standIn = TrimmedLinkValue(shown).isEmpty();
    if (standIn)
        shown = index.data(LinkListModel::UrlRole).toString();
    const LinkFindingMark mark(index, option.rect);
    QColor pen = option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
    if (standIn)
        pen.setAlphaF(0.6);
    mark.tint(&pen, selected);
    painter->save();
    painter->fillRect(option.rect, option.palette.brush(group, selected ? QPalette::Highlight : QPalette::Base));
    const int iconRoom = drawSiteIcon(painter, option.rect, index);
    QRect textRect = option.rect.adjusted(1 + iconRoom, 1, 0, 0);
    mark.restyle(&font, &textRect);
    const QString text = QFontMetrics(font).elidedText(shown, Qt::ElideRight, textRect.width());
    painter->setPen(pen);
    painter->setFont(font);
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    mark.paint(painter);
    painter->restore();

    if (option.state.testFlag(QStyle::State_HasFocus) && option.widget) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(option);
        focus.backgroundColor = option.palette.color(group, selected ? QPalette::Highlight : QPalette::Base);
        option.widget->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, option.widget);
    }
}

QSize OwnerDrawDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    // No width of its own: the row is as wide as the list, and a long
    // description is cut rather than given a horizontal scroll bar.
    return {1, isFirstEntry(index) ? m_firstItemHeight : m_itemHeight};
}
