#pragma once

#include <QJsonValue>
#include <QString>

// A version block value as text: lists joined by ", ", objects as
// "key value" pairs, the rest as it is.
QString VersionValueText(const QJsonValue &value);
