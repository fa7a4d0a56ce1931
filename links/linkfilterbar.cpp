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
    const bool onlyFindings = m_filter->onlyFindings();
    showBar(false);
    m_filter->setOnlyFindings(false);
    m_filter->setFilterText({});
    m_selection->select(selected);
    if (onlyFindings)
        Q_EMIT onlyFindingsChanged(false);
}

void LinkFilterBar::setOnlyFindings(bool only)
{
    // Nothing left to filter for: the bar goes.
    if (!only && m_filter->filterText().isEmpty()) {
        close();
        return;
    }
    const int selected = m_selection->row();
    if (m_bar->isHidden())
        showBar(true);
    m_filter->setOnlyFindings(only);
    // The entry the user was on while it is shown, else the first shown.
    m_selection->show(m_selection->isShown(selected) ? selected : m_filter->sourceRow(m_filter->index(0, 0)));
    update();
    Q_EMIT onlyFindingsChanged(only);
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
    if (m_filter->onlyFindings()) {
        showOnlyFindings(text);
        return;
    }
    if (text.isEmpty())
        m_bar->setText(tr("Filter: type to show only the links that contain it"));
    else if (m_filter->rowCount() == 0)
        m_bar->setText(tr("Filter: %1 (no link contains it)").arg(text));
    else
        m_bar->setText(tr("Filter: %1").arg(text));
}

void LinkFilterBar::showOnlyFindings(const QString &text)
{
    const bool none = m_filter->rowCount() == 0;
    if (text.isEmpty() && none)
        m_bar->setText(tr("No link found dead or moved by \"tolvane check\""));
    else if (text.isEmpty())
        m_bar->setText(tr("Dead or moved links only"));
    else if (none)
        m_bar->setText(tr("Filter: %1 (no dead or moved link contains it)").arg(text));
    else
        m_bar->setText(tr("Filter: %1, dead or moved links only").arg(text));
}
