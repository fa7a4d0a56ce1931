#include "linklistview.h"

#include <QDropEvent>
#include <QMouseEvent>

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
