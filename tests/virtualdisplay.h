#pragma once

// A private X server (Xvfb) for tests that run a real program in a real
// window and drive it from outside with xdotool, as a user would. No window
// manager runs there: the helpers below give a window the keyboard as one
// would.

#include <QProcess>
#include <QProcessEnvironment>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

class VirtualDisplay
{
public:
    VirtualDisplay() = default;
    ~VirtualDisplay() { stop(); }
    VirtualDisplay(const VirtualDisplay &) = delete;
    VirtualDisplay &operator=(const VirtualDisplay &) = delete;

    // Empty when every program it needs is installed, else what is missing.
    static QString missingPrograms(const QStringList &programs);

    bool start(int dpi = 96);
    void stop();
    QString name() const { return m_name; }
    // The system's environment with DISPLAY set to this display.
    QProcessEnvironment environment() const;

    // xdotool's output, trimmed; empty when it failed or took too long.
    QString xdotool(const QStringList &arguments, int timeout = 10000) const;
    // The first window whose title matches the pattern, or empty.
    QString waitForWindow(const QString &titlePattern, int timeout = 60000) const;
    bool waitForNoWindow(const QString &titlePattern, int timeout = 20000) const;
    QSize windowSize(const QString &window) const;
    // Gives the window the keys, then presses them, one xdotool argument
    // each, or types the text.
    void keys(const QString &window, const QStringList &keys) const;
    void type(const QString &window, const QString &text) const;
    void click(const QString &window, QPoint at, int times = 1) const;

private:
    void focus(const QString &window) const;

    QProcess m_server;
    QString m_name;
};

// Stops a program politely, then not.
void EndProcess(QProcess *process);
