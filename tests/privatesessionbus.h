#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

// A session bus of the test's own (dbus-daemon --session), which starts
// tolvane-search when first asked, as the desktop's bus does. What the bus
// starts gets `environment`: the test's files only.
class PrivateSessionBus
{
public:
    ~PrivateSessionBus() { stop(); }

    // Writes the bus's configuration and the service's activation file (Exec
    // `serviceCommand`) into `folder`; false, with why, when the bus did not
    // come up.
    bool start(const QString &folder, const QString &serviceCommand, const QProcessEnvironment &environment,
               QString *why);
    void stop();
    const QString &address() const { return m_address; }

private:
    QProcess m_daemon;
    QString m_address;
};
