#pragma once

#include <QLockFile>
#include <QString>

// The lock every writer of a links file holds while it writes:
// "VdTolvane.dat.lock" beside the file (beside a symlink's target), shared
// by every process that uses the file. A lock is taken over only when it is
// abandoned at that very moment: its process is gone and nobody holds it.
// A live holder is waited for, however long it has held the lock.
class LinkFileLock
{
public:
    explicit LinkFileLock(const QString &fileName, int waitMs = 10000);
    LinkFileLock(const LinkFileLock &) = delete;
    LinkFileLock &operator=(const LinkFileLock &) = delete;

    // False with the reason, fit to follow "Could not save ...: ".
    bool lock(QString *reason);

    static QString lockFileName(const QString &fileName);

private:
    QString failureReason() const;

    QString m_lockName;
    int m_waitMs;
    QLockFile m_file;
};
