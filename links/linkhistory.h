#pragma once

#include "linkedit.h"
#include "linkstore.h"

#include <QString>
#include <QUndoStack>

class LinkListModel;

// The changes made in one showing of the dialog, for undo and redo. Each
// step is a LinkEdit that the link list applies and saves, finding its
// entries by their bytes, so a step still applies after the list was read
// again; a step the file did not take leaves the history where it was.
class LinkHistory : public QObject
{
    Q_OBJECT

public:
    explicit LinkHistory(LinkListModel *links, QObject *parent = nullptr);

    // Applies the edit and, once it is saved, makes it the step to undo.
    // *result says where it landed (see LinkListModel::apply()).
    bool apply(const LinkEdit &edit, LinkCommit *result, QString *error);
    bool undo(LinkCommit *result, QString *error);
    bool redo(LinkCommit *result, QString *error);

    bool canUndo() const { return m_stack.canUndo(); }
    bool canRedo() const { return m_stack.canRedo(); }
    // The edit the next undo or redo applies, for choosing what to select.
    const LinkEdit *nextUndo() const;
    const LinkEdit *nextRedo() const;

private:
    LinkListModel *m_links;
    QUndoStack m_stack;
};
