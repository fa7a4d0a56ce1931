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

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRect messageRect() const;
};
