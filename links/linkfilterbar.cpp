#include "linkfilterbar.h"

#include "linkfiltermodel.h"
#include "linkselection.h"

#include <QKeyEvent>
#include <QLabel>
#include <QListView>

LinkFilterBar::LinkFilterBar(QLabel *bar, QListView *list, LinkFilterModel *filter, LinkSelection *selection,
                             QObject *parent)
    : QObject(parent)
    , m_bar(bar)
    , m_list(list)
    , m_filter(filter)
    , m_selection(selection)
{
    m_bar->hide();
}

void LinkFilterBar::showBar(bool shown)
{
    // The bar takes the list's bottom edge: the list ends above it while it
    // shows, so that no row and no part of the scroll bar hides under it.
    const int bottom = shown ? m_bar->y() : m_bar->geometry().bottom() + 1;
    m_list->resize(m_list->width(), bottom - m_list->y());
    m_bar->setVisible(shown);
}

bool LinkFilterBar::handleKey(const QKeyEvent *event)
{
    const Qt::KeyboardModifiers commandKeys = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    const QString typed = event->text();
    switch (event->key()) {
    case Qt::Key_Escape:
        if (m_bar->isHidden())
            return false; // the dialog's: Cancel
        close();
        return true;
    case Qt::Key_Backspace:
        if (!m_filter->filterText().isEmpty())
            setText(m_filter->filterText().chopped(1));
        return true;
    default:
        if (typed.isEmpty() || !typed.at(0).isPrint() || (event->modifiers() & commandKeys))
            return false;
        setText(m_filter->filterText() + typed);
        return true;
    }
}

void LinkFilterBar::open()
{
    setText(m_filter->filterText());
}

void LinkFilterBar::close()
{
    const int selected = m_selection->row();
    showBar(false);
    m_filter->setFilterText({});
    m_selection->select(selected);
}

void LinkFilterBar::reveal(int row)
{
    if (!m_selection->isShown(row))
        close();
}

void LinkFilterBar::setText(const QString &text)
{
    const int selected = m_selection->row();
    if (m_bar->isHidden())
        showBar(true);
    m_filter->setFilterText(text);
    // The first match; an empty filter keeps the entry the user was on.
    m_selection->show(text.isEmpty() ? selected : m_filter->sourceRow(m_filter->index(0, 0)));
    update();
}

void LinkFilterBar::update()
{
    if (m_bar->isHidden())
        return;
    const QString text = m_filter->filterText();
    if (text.isEmpty())
        m_bar->setText(tr("Filter: type to show only the links that contain it"));
    else if (m_filter->rowCount() == 0)
        m_bar->setText(tr("Filter: %1 (no link contains it)").arg(text));
    else
        m_bar->setText(tr("Filter: %1").arg(text));
}
