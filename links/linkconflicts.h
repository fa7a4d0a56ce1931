#pragma once

#include <QObject>
#include <QString>

class LinkEditor;
class LinkListModel;
class QLabel;
class LinkStatusBar;
class QWidget;

// The conflict copies a sync tool left beside the links file, from the
// dialog: a note in the status bar while any wait, and a command that
// merges each into the list (the terminal command's union, nothing
// removed) as one change, one step to undo, removing the copy once its
// links are saved.
class LinkConflicts : public QObject
{
    Q_OBJECT

public:
    LinkConflicts(QWidget *dialog, LinkStatusBar *status, LinkListModel *links, LinkEditor *editor);

    // Looks for copies again, and shows or hides the note.
    void refresh();
    bool waiting() const { return m_waiting > 0; }

    void mergeAll();

private:
    QWidget *m_dialog;
    LinkStatusBar *m_status;
    QLabel *m_note = nullptr; // made when a copy is first found
    LinkListModel *m_links;
    LinkEditor *m_editor;
    int m_waiting = 0;
};
