#pragma once

#include <QObject>

class QAction;
class QKeyEvent;
class QMenu;

// The commands of the links list, each with the key that runs it; the
// context menu shows them with their keys.
class LinkActions : public QObject
{
    Q_OBJECT

public:
    explicit LinkActions(QObject *parent = nullptr);

    QAction *jump;
    QAction *openKeepingDialog;
    QAction *copyUrl;
    QAction *editDescription;
    QAction *editUrl;
    QAction *moveUp;
    QAction *moveDown;
    QAction *insert;
    QAction *remove;
    QAction *undo;
    QAction *redo;
    QAction *find;
    // Checked while the list shows only the links "tolvane check" found
    // dead or moved.
    QAction *onlyFindings;
    QAction *paste;
    QAction *showKeys;
    QAction *importBookmarks;
    QAction *exportBookmarks;
    // Shown only while conflict copies of the links file wait.
    QAction *mergeConflictCopies;

    // Every key of the list and what it does, one a line.
    static QString keysText();

    // The action a key press on the list runs, or null. Insert and Delete
    // count with any modifiers, as they always have.
    QAction *forKey(const QKeyEvent *event) const;
    // Whether the key opens the context menu (the Menu key, Shift+F10).
    static bool opensMenu(const QKeyEvent *event);

    void addToMenu(QMenu *menu) const;
    // Disables what does not apply to entry `row` (-1: none) of `count`.
    void enableFor(int row, int count, bool canUndo, bool canRedo);
    void enableAll();

private:
    QAction *make(const QString &text, const QList<QKeySequence> &keys);
};
