#include "testsupport.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QWidget>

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

ModalAnswer::ModalAnswer(std::function<void(QWidget *)> answer)
    : m_answer(std::move(answer))
{
    m_timer.setInterval(10);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        m_timer.stop();
        m_answered = true;
        m_answer(modal);
    });
    m_timer.start();
}
