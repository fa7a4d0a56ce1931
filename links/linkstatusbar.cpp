#include "linkstatusbar.h"

#include <QPainter>
#include <QStyleOption>

LinkStatusBar::LinkStatusBar(QWidget *parent)
    : QStatusBar(parent)
{
}

void LinkStatusBar::addNote(QWidget *note)
{
    note->setContentsMargins(0, 0, TextInset, 0);
    addPermanentWidget(note);
}

QRect LinkStatusBar::messageRect() const
{
    // Where QStatusBar puts its message: in from the edges, left of the
    // permanent widgets shown.
    int right = width() - 12;
    for (const QWidget *child : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child->isVisible())
            right = qMin(right, child->x() - 2);
    }
    return QRect(TextInset, 0, right - TextInset, height());
}

void LinkStatusBar::paintEvent(QPaintEvent *event)
{
    const QString message = currentMessage();
    if (message.isEmpty() || fontMetrics().horizontalAdvance(message) <= messageRect().width()) {
        QStatusBar::paintEvent(event);
        return;
    }
    // As QStatusBar draws it, the text cut to fit with an ellipsis.
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_PanelStatusBar, &option, &painter, this);
    for (QWidget *child : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!child->isVisible())
            continue;
        QStyleOption frame;
        frame.rect = child->geometry().adjusted(-2, -1, 2, 1);
        frame.palette = palette();
        style()->drawPrimitive(QStyle::PE_FrameStatusBarItem, &frame, &painter, child);
    }
    painter.setPen(palette().windowText().color());
    const QRect rect = messageRect();
    painter.drawText(rect, Qt::AlignLeading | Qt::AlignVCenter | Qt::TextSingleLine,
                     fontMetrics().elidedText(message, Qt::ElideRight, rect.width()));
}
