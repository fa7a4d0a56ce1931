#pragma once

#include <QObject>

class LinkFilterModel;
class QListView;
class LinkSelection;
class QKeyEvent;
class QLabel;

// Filtering the links list by typing into it: printable keys and Backspace
// edit the filter, shown in a bar in the list's bottom edge while it is
// up, the list ending above it; Escape closes it, keeping the selected entry.
class LinkFilterBar : public QObject
{
    Q_OBJECT

public:
    LinkFilterBar(QLabel *bar, QListView *list, LinkFilterModel *filter, LinkSelection *selection,
                  QObject *parent = nullptr);

    // True when the key was the filter's.
    bool handleKey(const QKeyEvent *event);
    void open();
    void close();
    // Closes the filter when it hides the entry.
    void reveal(int row);
    // Says again whether anything matches, after the list changed.
    void update();

private:
    void setText(const QString &text);
    void showBar(bool shown);

    QLabel *m_bar;
    QListView *m_list;
    LinkFilterModel *m_filter;
    LinkSelection *m_selection;
};
