#pragma once

// The links dialog's context menu as a test reaches it: opened by the key or
// the click under test, looked into, and an entry picked as a user picks it.

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <functional>

// Runs `open`, which opens the context menu in its own loop, and hands the
// menu to `use` once it shows. `use` must close it or trigger an action.
inline bool withContextMenu(const std::function<void()> &open, const std::function<void(QMenu *)> &use)
{
    bool seen = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu || seen)
            return;
        seen = true;
        poll.stop();
        use(menu);
    });
    poll.start(5);
    open();
    return seen;
}

inline QStringList entriesOf(const QMenu *menu)
{
    QStringList entries;
    for (const QAction *action : menu->actions()) {
        if (!action->isSeparator())
            entries.append(action->text() + QLatin1Char('\t') + action->shortcut().toString(QKeySequence::NativeText));
    }
    return entries;
}

inline QStringList enabledOf(const QMenu *menu)
{
    QStringList enabled;
    for (const QAction *action : menu->actions()) {
        if (!action->isSeparator() && action->isEnabled())
            enabled.append(action->text());
    }
    return enabled;
}

inline QAction *actionNamed(const QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// Picks the entry as a user would: it closes the menu, then runs.
inline void choose(QMenu *menu, const QString &text)
{
    menu->setActiveAction(actionNamed(menu, text));
    QTest::keyClick(menu, Qt::Key_Return);
}

