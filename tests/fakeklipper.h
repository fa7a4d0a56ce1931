#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// Plasma's clipboard, as the runner's copy action reaches it: what it was
// handed, in order.
class FakeKlipper : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.klipper.klipper")

public:
    QStringList received;

public Q_SLOTS:
    void setClipboardContents(const QString &text) { received.append(text); }
};
