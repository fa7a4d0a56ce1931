#pragma once

#include "droppedlink.h"

#include <QListView>

// The links list behaves like a plain single-selection list box: clicking an
// entry selects it; clicking below the entries or Ctrl+clicking the selected
// one keeps the selection instead of clearing it, so Jump still knows what
// to open. It also takes links dropped on it and reports middle clicks.
// A big list is laid out in batches, so that a keystroke that changes which
// rows are shown is answered with the first rows at once.
class LinkListView : public QListView
{
    Q_OBJECT

public:
    explicit LinkListView(QWidget *parent = nullptr);

    // Lays out the rows that the batched layout has not reached yet first,
    // so that any row can be scrolled to at once.
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;

Q_SIGNALS:
    // `below` is the row under the drop point, invalid below the last row.
    void linkDropped(const DroppedLink &link, const QModelIndex &below);
    void middleClicked(const QModelIndex &index);

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event = nullptr) const override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
};
