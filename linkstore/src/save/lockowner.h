#pragma once

#include <QByteArray>
#include <QString>

// Who made a lock file, as its contents say, in the format QLockFile writes
// and older versions of this program read: the process ID, the program's
// name, the host's name, the machine's ID and the boot's ID, one a line. A
// sixth line, which QLockFile passes over, is the process's start time, so
// that a process that got the ID of a dead one is not taken for its owner.
struct LockOwner
{
    qint64 pid = 0;
    QString program;
    QString host;
    QByteArray machineId;
    QByteArray bootId;
    QByteArray started;

    // This process.
    static LockOwner self();
    // False when `contents` name no process: empty, or no process ID first.
    static bool parse(const QByteArray &contents, LockOwner *owner);

    QByteArray contents() const;

    // Whether its process is certainly gone: on this machine, and the
    // machine restarted since, or no process has its ID, or the one that has
    // it started later. A process on another machine is never known gone.
    bool isGone() const;
};
