#include "linkhistory.h"

#include "linklistmodel.h"

#include <QUndoCommand>

namespace {

// Applies its edit on redo and the inverse on undo. QUndoStack moves its
// index whatever happens, so a step that failed is moved back without being
// applied again.
class LinkEditCommand : public QUndoCommand
{
public:
    LinkEditCommand(LinkListModel *links, const LinkEdit &edit)
        : m_links(links)
        , m_edit(edit)
    {
    }

    void redo() override { run(m_edit); }
    void undo() override { run(m_edit.inverse()); }

    const LinkEdit &edit() const { return m_edit; }
    void skipNext() { m_skip = true; }
    bool failed() const { return m_failed; }
    const QString &error() const { return m_error; }
    const LinkCommit &result() const { return m_result; }

private:
    void run(const LinkEdit &edit)
    {
        m_error.clear();
        m_failed = false;
        if (m_skip) {
            m_skip = false;
            return;
        }
        m_failed = !m_links->apply(edit, &m_result, &m_error);
    }

    LinkListModel *m_links;
    LinkEdit m_edit;
    bool m_skip = false;
    bool m_failed = false;
    QString m_error;
    LinkCommit m_result;
};

} // namespace

LinkHistory::LinkHistory(LinkListModel *links, QObject *parent)
    : QObject(parent)
    , m_links(links)
{
}

bool LinkHistory::apply(const LinkEdit &edit, LinkCommit *result, QString *error)
{
    if (!m_links->apply(edit, result, error))
        return false;
    auto *command = new LinkEditCommand(m_links, edit);
    command->skipNext(); // already applied
    m_stack.push(command);
    return true;
}

bool LinkHistory::undo(LinkCommit *result, QString *error)
{
    if (!canUndo())
        return false;
    auto *command = static_cast<LinkEditCommand *>(const_cast<QUndoCommand *>(m_stack.command(m_stack.index() - 1)));
    m_stack.undo();
    *result = command->result();
    if (!command->failed())
        return true;
    *error = command->error();
    command->skipNext();
    m_stack.redo();
    return false;
}

bool LinkHistory::redo(LinkCommit *result, QString *error)
{
    if (!canRedo())
        return false;
    auto *command = static_cast<LinkEditCommand *>(const_cast<QUndoCommand *>(m_stack.command(m_stack.index())));
    m_stack.redo();
    *result = command->result();
    if (!command->failed())
        return true;
    *error = command->error();
    command->skipNext();
    m_stack.undo();
    return false;
}

const LinkEdit *LinkHistory::nextUndo() const
{
    return canUndo() ? &static_cast<const LinkEditCommand *>(m_stack.command(m_stack.index() - 1))->edit() : nullptr;
}

const LinkEdit *LinkHistory::nextRedo() const
{
    return canRedo() ? &static_cast<const LinkEditCommand *>(m_stack.command(m_stack.index()))->edit() : nullptr;
}
