#pragma once

#include <QListView>

// The links list behaves like a plain single-selection list box: clicking an
// entry selects it; clicking below the entries or Ctrl+clicking the selected
// one keeps the selection instead of clearing it, so Jump still knows what
// to open.
class LinkListView : public QListView
{
    Q_OBJECT

public:
    using QListView::QListView;

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event = nullptr) const override;
};
