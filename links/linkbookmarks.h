#pragma once

#include <QObject>
#include <QString>

class LinkEditor;
class LinkListModel;
class QWidget;

// The browsers' bookmark files from the links dialog: a file dialog, the
// store's bookmark code (the terminal command's too), then a summary. An
// import adds its links at the end as one change, taken back by one undo.
class LinkBookmarks : public QObject
{
    Q_OBJECT

public:
    LinkBookmarks(QWidget *dialog, LinkListModel *links, LinkEditor *editor);

    void importFile();
    void exportFile();

private:
    QWidget *m_dialog;
    LinkListModel *m_links;
    LinkEditor *m_editor;
};
