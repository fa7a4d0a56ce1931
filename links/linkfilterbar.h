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
// The list may also show only the links "tolvane check" found dead or moved,
// the bar up and the typed text narrowing them; Escape ends that too.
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
    // Shows only the dead or moved links, or all that the text matches.
    void setOnlyFindings(bool only);

Q_SIGNALS:
    // Whether only the dead or moved links are shown changed (Escape and
    // a link added out of sight end it too).
    void onlyFindingsChanged(bool only);

private:
    void setText(const QString &text);
    void showOnlyFindings(const QString &text);
    void showBar(bool shown);

    QLabel *m_bar;
    QListView *m_list;
    LinkFilterModel *m_filter;
    LinkSelection *m_selection;
};
