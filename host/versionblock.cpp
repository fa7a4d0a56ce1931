/*
 * Turns a version-block JSON value into a single line of text, recursing into arrays and objects.
 */
#include "versionblock.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <QVariant>

QString VersionValueText(const QJsonValue &value)
{
    if (value.isArray()) {
        QStringList parts;
        for (const QJsonValue &v : value.toArray())
            parts.append(VersionValueText(v));
        return parts.join(QLatin1String(", "));
    }
    if (value.isObject()) {
        QStringList parts;
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            parts.append(QStringLiteral("%1 %2").arg(it.key(), VersionValueText(it.value())));
        return parts.join(QLatin1String(", "));
    }
    // Scalars go through QVariant, so strings come out as they are, and numbers and booleans in
    // their usual text form.
    return value.toVariant().toString();
}
