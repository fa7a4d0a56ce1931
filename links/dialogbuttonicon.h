#pragma once

#include <QIcon>
#include <QStyle>

class QWidget;

// The style's icon for a dialog's OK or Cancel button, as
// QStyle::standardIcon gives it. Without an icon theme, Qt's own styles
// draw these from images of their own, which QIcon reads at once in three
// sizes, 128 pixels included, after loading every image format plugin to
// ask each whether it reads PNG: much of the time a small dialog takes to
// show. Those images are read here directly, in the sizes a button shows
// (16 and 32 pixels); any other style, a theme or another button gets the
// style's icon.
QIcon DialogButtonIcon(const QWidget *button, QStyle::StandardPixmap which);
