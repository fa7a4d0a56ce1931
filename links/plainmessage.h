#pragma once

#include <QMessageBox>

// A message box that shows its text as it is. Text built from the links file
// or from what was typed may look like markup (a description such as
// <img src="...">); read as rich text it would be drawn, and the files it
// names opened.
class PlainMessageBox : public QMessageBox
{
    Q_OBJECT

public:
    PlainMessageBox(Icon icon, const QString &title, const QString &text, StandardButtons buttons = Ok,
                    QWidget *parent = nullptr);
};

// Shows one such box with an OK button and waits for it.
void ShowPlainMessage(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text);

// A tooltip that shows `text` as it is: as given when Qt would take it for
// plain text anyway, else as the rich text that draws it literally.
QString PlainToolTip(const QString &text);
