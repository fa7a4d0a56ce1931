#pragma once

#include "droppedlink.h"

#include <QListView>

// The links list behaves like a plain single-selection list box: clicking an
// entry selects it; clicking below the entries or Ctrl+clicking the selected
// one keeps the selection instead of clearing it, so Jump still knows what
// to open. It also takes links dropped on it and reports middle clicks.
// A big list is laid out in batches, so that a keystroke that changes which
// rows are shown is answered with the first rows at once. Rows added,
// removed or read again lay the whole list out anew; the row at the top of
// the view stays there, so an edit far down the list does not throw the
// view back to the rows the first batch reaches.
class LinkListView : public QListView
{
    Q_OBJECT

public:
    explicit LinkListView(QWidget *parent = nullptr);

    // Lays out the rows that the batched layout has not reached yet first,
    // so that any row can be scrolled to at once.
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    void doItemsLayout() override;
    void reset() override;

Q_SIGNALS:
    // `below` is the row under the drop point, invalid below the last row.
    void linkDropped(const DroppedLink &link, const QModelIndex &below);
    void middleClicked(const QModelIndex &index);

protected:
    void rowsInserted(const QModelIndex &parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event = nullptr) const override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // The row shown at the top, as the next layout is to show it.
    int topRow() const;
    void keepAtTop(int row);

    int m_keptTop = -1; // until the next layout
};
