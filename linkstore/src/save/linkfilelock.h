#pragma once

#include <QString>

// The lock every writer of a links file holds while it writes:
// "VdTolvane.dat.lock" beside the file (beside a symlink's target), shared
// by every process that uses the file, older versions' QLockFile included.
// The lock file shows under that name only once it is whole: its owner
// written and its flock held. A lock is taken over only when it is abandoned
// at that very moment: nobody holds its flock and the process it names is
// gone. A live holder is waited for, however long it has held the lock, and
// a lock that names no process is never taken.
class LinkFileLock
{
public:
    explicit LinkFileLock(const QString &fileName, int waitMs = 10000);
    ~LinkFileLock();
    LinkFileLock(const LinkFileLock &) = delete;
    LinkFileLock &operator=(const LinkFileLock &) = delete;

    // False with the reason, fit to follow "Could not save ...: ".
    bool lock(QString *reason);

    static QString lockFileName(const QString &fileName);

private:
    QString m_target;
    QString m_lockName;
    int m_waitMs;
    int m_fd = -1; // the lock file, flocked, while this holds the lock
};
