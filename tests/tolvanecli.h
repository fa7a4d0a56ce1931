#pragma once

// The terminal command as its tests run it: the real binary, in a temporary
// folder of its own, with a stand-in desktop opener that records what it is
// asked to open, the user's data, state and configuration folders inside
// that folder, and no proxy between it and a test's server.

#include "linkfiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

struct CliRun
{
    int status = -1; // -1: it crashed or did not end in time
    QByteArray out;
    QByteArray err;
};

class TolvaneCli
{
public:
    // Call from the test's init(): a fresh folder for every test function.
    bool setUp()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        if (!m_dir->isValid())
            return false;
        fileName = m_dir->filePath(QStringLiteral("VdTolvane.dat"));
        const QString bin = m_dir->filePath(QStringLiteral("bin"));
        openedLog = m_dir->filePath(QStringLiteral("opened.log"));
        const QString opener = bin + QStringLiteral("/xdg-open");
        if (!QDir().mkpath(bin)
            || !writeAll(opener, "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"$TOLVANE_TEST_OPENED\"\n"
                                 "[ -z \"$TOLVANE_TEST_OPEN_FAILS\" ] || { echo 'xdg-open: no method available' >&2; "
                                 "exit 3; }\n")
            || !QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            return false;

        environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PATH"), bin + QLatin1Char(':') + environment.value(QStringLiteral("PATH")));
        environment.insert(QStringLiteral("TOLVANE_TEST_OPENED"), openedLog);
        // Never the user's own files, never a proxy between the checker and
        // the test's server.
        environment.insert(QStringLiteral("XDG_DATA_HOME"), m_dir->filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_STATE_HOME"), m_dir->filePath(QStringLiteral("state")));
        environment.insert(QStringLiteral("XDG_CONFIG_DIRS"), m_dir->filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_dir->filePath(QStringLiteral("cache")));
        for (const char *proxy : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            environment.remove(QString::fromLatin1(proxy));
        return true;
    }

    // A path in the test's folder.
    QString path(const QString &name) const { return m_dir->filePath(name); }

    // The arguments with "--file" and the test's links file in front.
    QStringList withFile(const QStringList &arguments) const
    {
        return QStringList{QStringLiteral("--file"), fileName} + arguments;
    }

    // Runs the command to its end; `input` is its stdin. Events of this
    // process are not served meanwhile: for a server in this process, see
    // runServing().
    CliRun run(const QStringList &arguments, const QByteArray &input = {}, int timeoutMs = 30000) const
    {
        QProcess process;
        start(&process, arguments, input);
        CliRun result;
        if (!process.waitForFinished(timeoutMs)) {
            process.kill();
            process.waitForFinished();
            return result;
        }
        return finished(&process);
    }

    // Runs the command while this process's events go on, so that a server
    // in this process answers it.
    CliRun runServing(const QStringList &arguments, int timeoutMs = 60000) const
    {
        QProcess process;
        QSignalSpy ended(&process, &QProcess::finished);
        start(&process, arguments, {});
        if (!ended.wait(timeoutMs)) {
            process.kill();
            process.waitForFinished();
            return {};
        }
        return finished(&process);
    }

    static QString program() { return QStringLiteral(TOLVANE_PATH); }

    QString fileName;
    QString openedLog;
    QProcessEnvironment environment;

private:
    void start(QProcess *process, const QStringList &arguments, const QByteArray &input) const
    {
        process->setProcessEnvironment(environment);
        process->start(program(), arguments);
        if (process->waitForStarted()) {
            process->write(input);
            process->closeWriteChannel();
        }
    }

    static CliRun finished(QProcess *process)
    {
        CliRun result;
        result.status = process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
        result.out = process->readAllStandardOutput();
        result.err = process->readAllStandardError();
        return result;
    }

    std::unique_ptr<QTemporaryDir> m_dir;
};
