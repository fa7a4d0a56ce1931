#include "linklistview.h"

#include <QDropEvent>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>
#include <utility>

namespace {

bool carriesLink(const QDropEvent *event)
{
    DroppedLink link;
    return DroppedLinkFrom(event->mimeData(), &link);
}

// Qt 6 gives positions as floating point, Qt 5 as whole pixels.
template<typename Event>
QPoint positionOf(const Event *event)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    return event->position().toPoint();
#else
    return event->pos();
#endif
}

} // namespace

LinkListView::LinkListView(QWidget *parent)
    : QListView(parent)
{
    setAcceptDrops(true);
}

void LinkListView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    if (index.isValid() && layoutMode() == Batched && !visualRect(index).isValid()) {
        setLayoutMode(SinglePass);
        doItemsLayout();
        setLayoutMode(Batched);
    }
    QListView::scrollTo(index, hint);
}

void LinkListView::doItemsLayout()
{
    const int top = std::exchange(m_keptTop, -1);
    QListView::doItemsLayout();
    const int rows = model() ? model()->rowCount(rootIndex()) : 0;
    if (top > 0 && rows > 0)
        scrollTo(model()->index(std::min(top, rows - 1), 0, rootIndex()), PositionAtTop);
}

void LinkListView::reset()
{
    keepAtTop(topRow());
    QListView::reset();
}

void LinkListView::rowsInserted(const QModelIndex &parent, int start, int end)
{
    const int top = topRow();
    keepAtTop(!parent.isValid() && start <= top ? top + (end - start + 1) : top);
    QListView::rowsInserted(parent, start, end);
}

void LinkListView::rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end)
{
    const int top = topRow();
    if (!parent.isValid() && top > end)
        keepAtTop(top - (end - start + 1));
    else
        keepAtTop(!parent.isValid() && top >= start ? start : top);
    QListView::rowsAboutToBeRemoved(parent, start, end);
}

int LinkListView::topRow() const
{
    // Scrolling by whole rows, the scroll bar's value is the top row; it
    // holds until a layout runs, so several changes before one add up.
    if (m_keptTop >= 0)
        return m_keptTop;
    if (verticalScrollMode() == ScrollPerItem)
        return verticalScrollBar()->value();
    return std::max(indexAt(QPoint(0, 0)).row(), 0);
}

void LinkListView::keepAtTop(int row)
{
    m_keptTop = row;
}

QItemSelectionModel::SelectionFlags LinkListView::selectionCommand(const QModelIndex &index, const QEvent *) const
{
    if (!index.isValid())
        return QItemSelectionModel::NoUpdate;
    return QItemSelectionModel::ClearAndSelect;
}

void LinkListView::mouseReleaseEvent(QMouseEvent *event)
{
    QListView::mouseReleaseEvent(event);
    if (event->button() == Qt::MiddleButton) {
        const QModelIndex index = indexAt(positionOf(event));
        if (index.isValid())
            Q_EMIT middleClicked(index);
    }
}

void LinkListView::dragEnterEvent(QDragEnterEvent *event)
{
    if (carriesLink(event))
        event->acceptProposedAction();
    else
        event->ignore();
}

void LinkListView::dragMoveEvent(QDragMoveEvent *event)
{
    if (carriesLink(event))
        event->acceptProposedAction();
    else
        event->ignore();
}

void LinkListView::dropEvent(QDropEvent *event)
{
    DroppedLink link;
    if (!DroppedLinkFrom(event->mimeData(), &link)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    Q_EMIT linkDropped(link, indexAt(positionOf(event)));
}
