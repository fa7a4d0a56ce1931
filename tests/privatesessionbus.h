#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// A session bus of the test's own (dbus-daemon --session), which starts
// tolvane-search when first asked, as the desktop's bus does, with a
// desktop of the test's own in a folder: the user's links file under
// data/, and a stand-in desktop opener that notes what it is handed.
class PrivateSessionBus
{
public:
    ~PrivateSessionBus() { stop(); }

    // Sets up `folder` and starts the bus, whose activation file runs
    // `serviceCommand`; false, with why, when it did not come up.
    bool start(const QString &folder, const QString &serviceCommand, QString *why);
    void stop();
    const QString &address() const { return m_address; }

    // The links file the service reads.
    static QString linkFileIn(const QString &folder);
    // The URLs handed to the desktop's opener, in order.
    static QStringList openedIn(const QString &folder);

private:
    QProcess m_daemon;
    QString m_address;
};
