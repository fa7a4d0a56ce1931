#pragma once

#include "filestamp.h"

#include <QByteArray>
#include <QString>

// The largest links file read: ten times a million links. Anything bigger is
// refused before a byte is read, as is anything that is not a regular file
// (a FIFO would block, a device would never end).
inline constexpr qint64 MaxLinkFileSize = qint64(256) * 1024 * 1024;

enum class ReadOutcome { Read, Missing, Failed };

// Reads the whole regular file `fileName` (through symlinks) without ever
// blocking on it, and stamps what it read. Missing: no file there. Failed:
// *reason says why, in words fit to follow "Could not read ...: ".
ReadOutcome ReadRegularFile(const QString &fileName, QByteArray *bytes, FileStamp *stamp, QString *reason);

// Opens the regular file `fileName` (through symlinks) for reading as
// ReadRegularFile() does, refusing the same files, for a reader that reads
// it in pieces. On Read, *descriptor is the caller's to close.
ReadOutcome OpenRegularFile(const QString &fileName, int *descriptor, struct stat *status, QString *reason);

// The file's status through symlinks; false when there is none.
bool StatFile(const QString &fileName, struct stat *status);

// The file a write of `fileName` replaces: a symlink's target, else the
// file's absolute path.
QString WrittenFileOf(const QString &fileName);
