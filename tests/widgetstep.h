#pragma once

// Something done to a widget, as a column of a test's table: a user's
// gesture on a dialog, or the answer to a prompt. One declaration for both,
// since they are the same type.

#include <QMetaType>
#include <QWidget>

#include <functional>

using WidgetStep = std::function<void(QWidget *)>;
Q_DECLARE_METATYPE(WidgetStep)
