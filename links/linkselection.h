#pragma once

#include "linkedit.h"

#include <QObject>

class LinkFilterModel;
class QKeyEvent;
class QListView;

// The selected entry of the links list, named by its row in the whole list
// whatever the filter shows. Moves made by the code stay quiet; `shown` is
// emitted when the user moves the selection, or the code shows an entry.
class LinkSelection : public QObject
{
    Q_OBJECT

public:
    LinkSelection(QListView *view, LinkFilterModel *filter, QObject *parent = nullptr);

    // The selected entry, or -1 when nothing is selected.
    int row() const;
    // Selects the entry and scrolls to it; -1 or a hidden entry clears the
    // selection.
    void select(int row);
    void show(int row);
    bool isShown(int row) const;
    // Home, End, PageUp and PageDown select a row when none is selected
    // (after a deletion); true when the key was one of them.
    bool moveFromNothing(const QKeyEvent *event);

    // The selected entry by its bytes, to find it again after the list was
    // read anew.
    struct Entry
    {
        int row = -1;
        LinkLine line;
    };
    Entry remember() const;
    // Selects the remembered entry where it is now (the row nearest to where
    // it was, among equal ones); nothing when it is gone. Reported only when
    // the selection was lost.
    void restore(const Entry &entry);

    // Runs `change` (an edit of the list) without reporting the moves it
    // makes the selection do.
    template<typename Change>
    auto quietly(Change change)
    {
        const bool wasQuiet = m_quiet;
        m_quiet = true;
        auto result = change();
        m_quiet = wasQuiet;
        return result;
    }

Q_SIGNALS:
    void shown();

private:
    QListView *m_view;
    LinkFilterModel *m_filter;
    bool m_quiet = false;
};
