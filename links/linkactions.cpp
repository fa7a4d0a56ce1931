/*
 * Builds the list's commands as QActions owned by this object, each with its shortcuts, and serves
 * them in three ways. forKey maps a key event on the list to an action, addToMenu lays the actions
 * out in the context menu, and enableFor and enableAll switch them on or off for the selected
 * entry. Shortcuts have widget context, so they show in the menu but the list dispatches them
 * through forKey. Return and keypad Enter are folded into Enter before any comparison, so one
 * shortcut serves both.
 */
#include "linkactions.h"

#include "linkvalues.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>

namespace {

// A key with modifiers, in a form both Qt 5 and Qt 6 take.
QKeySequence withModifiers(Qt::KeyboardModifiers modifiers, Qt::Key key)
{
    // The modifier bits ORed with the key code make the single int that QKeySequence's int
    // constructor reads.
    return QKeySequence(static_cast<int>(modifiers) | int(key));
}

// Return and the keypad's Enter are one key to the user; the menu says Enter.
QKeySequence pressedKeys(const QKeyEvent *event)
{
    // The keypad flag is stripped as well, so Shift with keypad Enter and Shift with Return both
    // become Shift+Enter and match the same shortcut.
    const int key = event->key() == Qt::Key_Return ? int(Qt::Key_Enter) : event->key();
    const int modifiers = static_cast<int>(event->modifiers() & ~Qt::KeypadModifier);
    return QKeySequence(modifiers | key);
}

} // namespace

LinkActions::LinkActions(QObject *parent)
    : QObject(parent)
    , jump(make(tr("Jump"), {Qt::Key_Enter}))
    , openKeepingDialog(make(tr("Open and keep the dialog open"), {withModifiers(Qt::ShiftModifier, Qt::Key_Enter)}))
    , copyUrl(make(tr("Copy URL"), {withModifiers(Qt::ControlModifier, Qt::Key_C)}))
    , editDescription(make(tr("Edit description"), {Qt::Key_F2}))
    , editUrl(make(tr("Edit URL"), {Qt::Key_F3}))
    , moveUp(make(tr("Move up"), {withModifiers(Qt::AltModifier, Qt::Key_Up)}))
    , moveDown(make(tr("Move down"), {withModifiers(Qt::AltModifier, Qt::Key_Down)}))
    , insert(make(tr("Insert"), {Qt::Key_Insert}))
    , remove(make(tr("Delete"), {Qt::Key_Delete}))
    , undo(make(tr("Undo"), {withModifiers(Qt::ControlModifier, Qt::Key_Z)}))
    , redo(make(tr("Redo"), {withModifiers(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z),
                                         withModifiers(Qt::ControlModifier, Qt::Key_Y)}))
    , find(make(tr("Filter"), {withModifiers(Qt::ControlModifier, Qt::Key_F)}))
    , onlyFindings(make(tr("Only dead or moved links"), {withModifiers(Qt::ControlModifier, Qt::Key_D)}))
    , paste(make(tr("Paste link"), {withModifiers(Qt::ControlModifier, Qt::Key_V)}))
    , showKeys(make(tr("Keys"), {Qt::Key_F1}))
    , importBookmarks(make(tr("Import bookmarks..."), {}))
    , exportBookmarks(make(tr("Export bookmarks..."), {}))
    , mergeConflictCopies(make(tr("Merge conflict copies"), {}))
{
    // Checkable, so the menu shows whether the dead-or-moved filter is on.
    onlyFindings->setCheckable(true);
}

QAction *LinkActions::make(const QString &text, const QList<QKeySequence> &keys)
{
    auto *action = new QAction(text, this);
    action->setShortcuts(keys);
    // The list dispatches its keys itself (forKey); the keys are shown only.
    action->setShortcutContext(Qt::WidgetShortcut);
    return action;
}

QAction *LinkActions::forKey(const QKeyEvent *event) const
{
    // Insert and Delete are matched before modifiers are looked at, so Ctrl+Delete still gives
    // remove.
    if (event->key() == Qt::Key_Insert)
        return insert;
    if (event->key() == Qt::Key_Delete)
        return remove;
    // Plain Enter stays the dialog's: it presses the default button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Here the keypad flag counts as no modifier. Shift+Enter goes on to the table below and
        // finds openKeepingDialog.
        if (!(event->modifiers() & ~Qt::KeypadModifier))
            return nullptr;
    }
    const QKeySequence pressed = pressedKeys(event);
    // jump, insert and remove are not in this table: Enter without modifiers stays with the
    // dialog, and the other two were handled above. The import, export and merge actions have no
    // keys to match.
    for (QAction *action :
         {openKeepingDialog, copyUrl, editDescription, editUrl, moveUp, moveDown, undo, redo, find, onlyFindings, paste,
          showKeys}) {
        if (action->shortcuts().contains(pressed))
            return action;
    }
    return nullptr;
}

bool LinkActions::opensMenu(const QKeyEvent *event)
{
    // Compared through pressedKeys, so a keypad flag on the event does not stop the match.
    return event->key() == Qt::Key_Menu || pressedKeys(event) == withModifiers(Qt::ShiftModifier, Qt::Key_F10);
}

void LinkActions::addToMenu(QMenu *menu) const
{
    menu->addAction(jump);
    menu->addAction(openKeepingDialog);
    menu->addAction(copyUrl);
    menu->addSeparator();
    menu->addAction(editDescription);
    menu->addAction(editUrl);
    menu->addAction(moveUp);
    menu->addAction(moveDown);
    menu->addSeparator();
    menu->addAction(insert);
    menu->addAction(paste);
    menu->addAction(remove);
    menu->addSeparator();
    menu->addAction(undo);
    menu->addAction(redo);
    menu->addSeparator();
    menu->addAction(onlyFindings);
    menu->addSeparator();
    menu->addAction(importBookmarks);
    menu->addAction(exportBookmarks);
    // While hidden, the merge action is left out of the menu entirely rather than shown disabled.
    if (mergeConflictCopies->isVisible())
        menu->addAction(mergeConflictCopies);
    menu->addSeparator();
    menu->addAction(showKeys);
}

QString LinkActions::keysText()
{
    return tr("Enter, double-click: open the selected link and close the dialog (Jump)\n"
              "Shift+Enter, middle click: open the selected link, keep the dialog open\n"
              "Escape: clear the filter, else close the dialog\n"
              "Insert: add a link below the selected one\n"
              "Ctrl+V: add the link on the clipboard below the selected one\n"
              "Delete: delete the selected link, after asking\n"
              "F2, F3: edit the selected link's description, its URL\n"
              "Alt+Up, Alt+Down: move the selected link\n"
              "Ctrl+Z: undo; Ctrl+Shift+Z, Ctrl+Y: redo\n"
              "Ctrl+C: copy the selected link's URL\n"
              "Typing, Backspace, Ctrl+F: show only the links that contain the text\n"
              "Ctrl+D: show only the links \"tolvane check\" found dead or moved, or all again\n"
              "Up, Down, PageUp, PageDown, Home, End: move in the list\n"
              "Menu, Shift+F10, right click: the context menu\n"
              "F1: these keys");
}

void LinkActions::enableFor(int row, int count, bool canUndo, bool canRedo)
{
    const bool any = row >= 0;
    // An edit is allowed when a row is selected and FirstEntryRefusal gives no text for it,
    // including the target row for a move.
    const auto allowed = [row](LinkEdit::Kind kind, int to = -1) {
        return row >= 0 && FirstEntryRefusal(kind, row, to).isEmpty();
    };
    jump->setEnabled(any);
    openKeepingDialog->setEnabled(any);
    copyUrl->setEnabled(any);
    editDescription->setEnabled(allowed(LinkEdit::Kind::Replace));
    editUrl->setEnabled(allowed(LinkEdit::Kind::Replace));
    // A move needs a neighbour. With 5 entries, row 4 enables up, because 4 > 0, but not down,
    // because 5 < 5 fails.
    moveUp->setEnabled(row > 0 && allowed(LinkEdit::Kind::Move, row - 1));
    moveDown->setEnabled(row + 1 < count && allowed(LinkEdit::Kind::Move, row + 1));
    remove->setEnabled(allowed(LinkEdit::Kind::Remove));
    undo->setEnabled(canUndo);
    redo->setEnabled(canRedo);
}

void LinkActions::enableAll()
{
    // Walks every QAction child, including insert, paste, find and the menu-only actions, which
    // enableFor leaves unchanged.
    for (QAction *action : findChildren<QAction *>())
        action->setEnabled(true);
}
