#include "privatesessionbus.h"

#include "linkfiles.h"

#include <QDir>

QString PrivateSessionBus::linkFileIn(const QString &folder)
{
    return folder + QStringLiteral("/data/tolvane/VdTolvane.dat");
}

QStringList PrivateSessionBus::openedIn(const QString &folder)
{
    const QString log = folder + QStringLiteral("/opened.log");
    return QFile::exists(log) ? QString::fromUtf8(readAll(log)).split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                              : QStringList();
}

bool PrivateSessionBus::start(const QString &folder, const QString &serviceCommand, QString *why)
{
    const QString bin = folder + QStringLiteral("/bin");
    const QString opener = bin + QStringLiteral("/xdg-open");
    if (!QDir().mkpath(bin) || !QDir().mkpath(folder + QStringLiteral("/data/tolvane"))
        || !writeAll(opener, "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"$TOLVANE_TEST_OPENED\"\n")
        || !QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        *why = QStringLiteral("cannot set up ") + folder;
        return false;
    }
    // What the bus starts inherits its environment: the test's files only.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), folder + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_CONFIG_DIRS"), folder + QStringLiteral("/config"));
    environment.insert(QStringLiteral("PATH"), bin + QLatin1Char(':') + environment.value(QStringLiteral("PATH")));
    environment.insert(QStringLiteral("TOLVANE_TEST_OPENED"), folder + QStringLiteral("/opened.log"));
    const QString services = folder + QStringLiteral("/services");
    if (!QDir().mkpath(services)
        || !writeAll(services + QStringLiteral("/org.tolvane.Search.service"),
                     "[D-BUS Service]\nName=org.tolvane.Search\nExec=" + serviceCommand.toUtf8() + '\n')) {
        *why = QStringLiteral("cannot write the activation file in ") + services;
        return false;
    }
    const QString config = folder + QStringLiteral("/bus.conf");
    if (!writeAll(config, "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                          "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                          "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>"
                          "<servicedir>" + QFile::encodeName(services) + "</servicedir>"
                          "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                          "<allow eavesdrop=\"true\"/><allow own=\"*\"/>"
                          "</policy></busconfig>\n")) {
        *why = QStringLiteral("cannot write ") + config;
        return false;
    }
    m_daemon.setProcessEnvironment(environment);
    // Its complaints (it may not raise its file limit) are not the test's.
    m_daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config,
                                                   QStringLiteral("--print-address=1"), QStringLiteral("--nofork")});
    if (!m_daemon.waitForStarted()) {
        *why = QStringLiteral("dbus-daemon did not start: ") + m_daemon.errorString();
        return false;
    }
    while (!m_daemon.canReadLine()) {
        if (!m_daemon.waitForReadyRead(10000)) {
            *why = QStringLiteral("dbus-daemon gave no address");
            return false;
        }
    }
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    if (!m_address.startsWith(QLatin1String("unix:"))) {
        *why = QStringLiteral("dbus-daemon gave no address but: ") + m_address;
        return false;
    }
    return true;
}

void PrivateSessionBus::stop()
{
    if (m_daemon.state() == QProcess::NotRunning)
        return;
    m_daemon.terminate();
    m_daemon.waitForFinished();
}
