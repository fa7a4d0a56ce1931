#pragma once

#include "filestamp.h"
#include "linkfile.h"

#include <QByteArray>
#include <QString>

// Files larger than MaxLinkFileSize (linkfile.h) are refused before a byte
// is read, as is anything that is not a regular file (a FIFO would block, a
// device would never end).

enum class ReadOutcome { Read, Missing, Failed };

// Reads the whole regular file `fileName` (through symlinks) without ever
// blocking on it, and stamps what it read. Missing: no file there. Failed:
// *reason says why, in words fit to follow "Could not read ...: ".
// One pass: a program writing the file in place meanwhile may leave the
// bytes torn, which only a digest of them can still tell.
ReadOutcome ReadRegularFile(const QString &fileName, QByteArray *bytes, FileStamp *stamp, QString *reason);

// Reads as ReadRegularFile() does, but only what no write overlapped: the
// file's stamp the same before and after the read, and the tick of its last
// write over before the read began; else it waits and reads again.
// An editor that saves in place may stop between truncating the file and
// writing it: what reads as such a moment (an empty file, one that ends
// inside a line, or one under half of `sizeLastSeen`, the size this reader
// last knew) and was written within CutShortQuietMs is read again once it
// has been quiet that long. A file still changing after SettleLimitMs is
// Failed.
ReadOutcome ReadSettledFile(const QString &fileName, QByteArray *bytes, FileStamp *stamp, QString *reason,
                            qint64 sizeLastSeen = 0);
inline constexpr int SettleLimitMs = 3000;
inline constexpr int CutShortQuietMs = 1500;

// Reads as ReadSettledFile() does a file that may have been put beside the
// links file by someone else (a sync tool's conflict copy): never through a
// symbolic link, and only a regular file of this user's with no other name.
// The stamp names the file read (device and inode), so that what is done
// with it afterwards can make sure it is still that file.
ReadOutcome ReadOwnSettledFile(const QString &fileName, QByteArray *bytes, FileStamp *stamp, QString *reason);

// For tests that write the file while it is read: called with its name each
// time ReadSettledFile() has opened the file and stamped it, before it reads
// a byte. None unless set.
using SettledReadHook = void (*)(const QString &fileName);
void SetSettledReadHook(SettledReadHook hook);

// Opens the regular file `fileName` (through symlinks) for reading as
// ReadRegularFile() does, refusing the same files, for a reader that reads
// it in pieces. On Read, *descriptor is the caller's to close.
ReadOutcome OpenRegularFile(const QString &fileName, int *descriptor, struct stat *status, QString *reason);

// The message for a links file `fileName` that could not be read: every
// reader of it says so in these words.
QString LinkFileReadError(const QString &fileName, const QString &reason);

// The file's status through symlinks; false when there is none.
bool StatFile(const QString &fileName, struct stat *status);

// The file a write of `fileName` replaces: a symlink's target, else the
// file's absolute path.
QString WrittenFileOf(const QString &fileName);
