#include "testsupport.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

QString TestPackage(const char *name)
{
    return QStringLiteral(TEST_PACKAGES_DIR "/%1.so").arg(QLatin1String(name));
}

QStringList ReadLines(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool IsMapped(const QString &fileName)
{
    const QString canonical = QFileInfo(fileName).canonicalFilePath();
    if (canonical.isEmpty())
        return false;
    const QString path = QLatin1Char(' ') + canonical;
    const QStringList maps = ReadLines(QStringLiteral("/proc/self/maps"));
    return std::any_of(maps.begin(), maps.end(), [&](const QString &line) { return line.endsWith(path); });
}
