/*
 * Runs an Xvfb server and drives windows on it through the xdotool program, for GUI tests. start
 * launches the server and records its display name; environment builds a process environment
 * pointing at that display; each window helper runs xdotool under that environment. So start must
 * succeed before the helpers are useful. stop ends the server through EndProcess, which terminates
 * first and kills if that fails.
 */
#include "virtualdisplay.h"

#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTest>

QString VirtualDisplay::missingPrograms(const QStringList &programs)
{
    QStringList missing;
    for (const QString &program : programs) {
        if (QStandardPaths::findExecutable(program).isEmpty())
            missing.append(program);
    }
    // An empty result means every program was found.
    return missing.isEmpty() ? QString()
                             : missing.join(QLatin1String(", ")) + QStringLiteral(" not installed (scripts/install-deps)");
}

bool VirtualDisplay::start(int dpi)
{
    // Xvfb picks a free display and writes its number to stdout.
    m_server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                            QStringLiteral("-screen"), QStringLiteral("0"),
                                            QStringLiteral("1600x1200x24"), QStringLiteral("-dpi"),
                                            QString::number(dpi), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    QElapsedTimer timer;
    timer.start();
    // Waits for the display number line in 1 s steps, giving up after 30 s or once the server has
    // exited.
    while (!m_server.canReadLine() && timer.elapsed() < 30000 && m_server.state() != QProcess::NotRunning)
        m_server.waitForReadyRead(1000);
    const QString number = QString::fromLatin1(m_server.readLine()).trimmed();
    m_name = QLatin1Char(':') + number;
    // If the server died or printed nothing, the number is empty and this returns false, leaving
    // m_name as just ":".
    return !number.isEmpty();
}

void VirtualDisplay::stop()
{
    EndProcess(&m_server);
}

QProcessEnvironment VirtualDisplay::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // These variables could steer Qt away from X or rescale it, so children are cleared of them
    // and use this display as it is.
    for (const char *name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS",
                             "QT_AUTO_SCREEN_SCALE_FACTOR"})
        env.remove(QLatin1String(name));
    env.insert(QStringLiteral("DISPLAY"), m_name);
    return env;
}

QString VirtualDisplay::xdotool(const QStringList &arguments, int timeout) const
{
    QProcess process;
    process.setProcessEnvironment(environment());
    process.start(QStringLiteral("xdotool"), arguments);
    // A timed-out run is ended and yields an empty string, the same as no output.
    if (!process.waitForFinished(timeout)) {
        EndProcess(&process);
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QString VirtualDisplay::waitForWindow(const QString &titlePattern, int timeout) const
{
    QElapsedTimer timer;
    timer.start();
    // The do-while runs at least one search even with a timeout of 0, which waitForNoWindow relies
    // on.
    do {
        const QString found = xdotool({QStringLiteral("search"), QStringLiteral("--name"), titlePattern});
        if (!found.isEmpty())
            return found.section(QLatin1Char('\n'), 0, 0);
        QTest::qWait(200);
    } while (timer.elapsed() < timeout);
    return {};
}

bool VirtualDisplay::waitForNoWindow(const QString &titlePattern, int timeout) const
{
    QElapsedTimer timer;
    timer.start();
    // Returns false only when the window is still there after the timeout has passed.
    while (!waitForWindow(titlePattern, 0).isEmpty()) {
        if (timer.elapsed() > timeout)
            return false;
        QTest::qWait(200);
    }
    return true;
}

QSize VirtualDisplay::windowSize(const QString &window) const
{
    // The --shell output has lines such as "WIDTH=800", so mid(6) yields "800". A missing line
    // leaves that side at QSize's default of -1.
    const QStringList lines = xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window})
                                  .split(QLatin1Char('\n'));
    QSize size;
    for (const QString &line : lines) {
        if (line.startsWith(QLatin1String("WIDTH=")))
            size.setWidth(line.mid(6).toInt());
        else if (line.startsWith(QLatin1String("HEIGHT=")))
            size.setHeight(line.mid(7).toInt());
    }
    return size;
}

void VirtualDisplay::keys(const QString &window, const QStringList &keys) const
{
    focus(window);
    // Sends the keys with 100 ms between each.
    xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("100")} + keys);
}

void VirtualDisplay::type(const QString &window, const QString &text) const
{
    focus(window);
    xdotool({QStringLiteral("type"), text});
}

// What a window manager does for a click: the keys go to that window.
void VirtualDisplay::focus(const QString &window) const
{
    // Puts the pointer 20,20 inside the window before focusing it.
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QStringLiteral("20"), QStringLiteral("20")});
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
}

void VirtualDisplay::click(const QString &window, QPoint at, int times) const
{
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(at.x()),
             QString::number(at.y())});
    // Gives the pointer move time to take effect before the click.
    QTest::qWait(200);
    // Clicks button 1 `times` times at the pointer's position.
    xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(times), QStringLiteral("1")});
}

void EndProcess(QProcess *process)
{
    if (process->state() == QProcess::NotRunning)
        return;
    process->terminate();
    // Allows 10 s for a clean exit after terminate, then kills the process and waits with Qt's
    // default timeout.
    if (!process->waitForFinished(10000)) {
        process->kill();
        process->waitForFinished();
    }
}
