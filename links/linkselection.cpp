#include "linkselection.h"

#include "linkfiltermodel.h"
#include "linklistmodel.h"

#include <QKeyEvent>
#include <QListView>

LinkSelection::LinkSelection(QListView *view, LinkFilterModel *filter, QObject *parent)
    : QObject(parent)
    , m_view(view)
    , m_filter(filter)
{
    connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        if (!m_quiet)
            Q_EMIT shown();
    });
}

int LinkSelection::row() const
{
    const QModelIndex current = m_view->currentIndex();
    if (!current.isValid() || !m_view->selectionModel()->isSelected(current))
        return -1;
    return m_filter->sourceRow(current);
}

void LinkSelection::select(int row)
{
    const QModelIndex index = m_filter->indexOfSourceRow(row < m_filter->sourceModel()->rowCount() ? row : -1);
    quietly([&] {
        if (index.isValid())
            m_view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        else
            m_view->selectionModel()->clear();
        return true;
    });
    if (index.isValid())
        m_view->scrollTo(index);
}

void LinkSelection::show(int row)
{
    select(row);
    Q_EMIT shown();
}

bool LinkSelection::isShown(int row) const
{
    return m_filter->indexOfSourceRow(row).isValid();
}

LinkSelection::Entry LinkSelection::remember() const
{
    const int selected = row();
    return selected < 0 ? Entry{} : Entry{selected, m_filter->links()->line(selected)};
}

void LinkSelection::restore(const Entry &entry)
{
    const int found = entry.row < 0 ? -1 : m_filter->links()->findLine(entry.line, entry.row);
    select(found);
    if (entry.row >= 0 && row() < 0 && !m_quiet)
        Q_EMIT shown();
}

bool LinkSelection::moveFromNothing(const QKeyEvent *event)
{
    if (row() >= 0 || (event->modifiers() & ~Qt::KeypadModifier) || m_filter->rowCount() == 0)
        return false;
    const auto shownRow = [this](const QPoint &at, int otherwise) {
        const QModelIndex index = m_view->indexAt(at);
        return index.isValid() ? index.row() : otherwise;
    };
    const int last = m_filter->rowCount() - 1;
    const int height = m_view->viewport()->height();
    int to = -1;
    switch (event->key()) {
    case Qt::Key_Home:
        to = 0;
        break;
    case Qt::Key_End:
        to = last;
        break;
    case Qt::Key_PageUp: // the first and the last row in view
        to = shownRow(QPoint(1, 1), 0);
        break;
    case Qt::Key_PageDown:
        to = shownRow(QPoint(1, height - 2), last);
        break;
    default:
        return false;
    }
    show(m_filter->sourceRow(m_filter->index(to, 0)));
    return true;
}
