#include "plainmessage.h"

#include <QTextDocument>

PlainMessageBox::PlainMessageBox(Icon icon, const QString &title, const QString &text, StandardButtons buttons,
                                 QWidget *parent)
    : QMessageBox(icon, title, {}, buttons, parent)
{
    setTextFormat(Qt::PlainText);
    setText(text);
}

void ShowPlainMessage(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text)
{
    PlainMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.exec();
}

QString PlainToolTip(const QString &text)
{
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNoWrap) : text;
}
