#pragma once

#include <QStatusBar>

// The dialog's status bar: a message too long for it, as a long URL is,
// ends in "…" instead of being cut off mid-letter. currentMessage() stays
// the whole text.
class LinkStatusBar : public QStatusBar
{
    Q_OBJECT

public:
    explicit LinkStatusBar(QWidget *parent = nullptr);

    // Shows `note` at the right end for good, its text as far in from the
    // window's edge as the message's is on the left.
    void addNote(QWidget *note);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRect messageRect() const;

    // How far the message's text keeps in from the left edge.
    static constexpr int TextInset = 6;
};
