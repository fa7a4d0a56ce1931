#pragma once

// What a user does to the links dialog, as a column of a test's table: the
// row says which gesture, the test body runs it without asking which.

#include "dialogfixture.h"
#include "widgetstep.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <functional>

using FormGesture = WidgetStep;

inline FormGesture clickButtonGesture(const char *name)
{
    return [name](QWidget *form) { QTest::mouseClick(button(form, name), Qt::LeftButton); };
}

inline FormGesture keyGesture(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    return [key, modifiers](QWidget *form) { QTest::keyClick(listOf(form), key, modifiers); };
}

inline FormGesture doubleClickGesture(int row)
{
    return [row](QWidget *form) {
        QListView *view = listOf(form);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(row, 0)).center());
    };
}

// The window's close box.
inline FormGesture closeBoxGesture()
{
    return [](QWidget *form) { form->close(); };
}

// A link dragged from a browser and dropped onto entry `row`.
inline FormGesture dropGesture(const QString &url, int row)
{
    return [url, row](QWidget *form) {
        QMimeData mime;
        mime.setUrls({QUrl(url)});
        const QPoint at = rowCenter(form, row);
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(listOf(form)->viewport(), &enter);
        QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(listOf(form)->viewport(), &drop);
    };
}
