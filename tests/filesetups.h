#pragma once

// What stands at a links file's path before the code under test meets it,
// as a column of a test's table: the row says what, the body makes it
// without asking which.

#include "linkfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using FileSetup = std::function<bool(const QString &fileName)>;
Q_DECLARE_METATYPE(FileSetup)

inline FileSetup fileHolding(const QByteArray &bytes)
{
    return [bytes](const QString &fileName) { return writeAll(fileName, bytes); };
}

// Nothing there, its folder included.
inline FileSetup nothingThere()
{
    return [](const QString &) { return true; };
}

inline FileSetup folderInItsPlace()
{
    return [](const QString &fileName) { return QDir().mkpath(fileName + QStringLiteral("/inner")); };
}

inline FileSetup fifoInItsPlace(mode_t mode = 0600)
{
    return [mode](const QString &fileName) { return ::mkfifo(QFile::encodeName(fileName).constData(), mode) == 0; };
}

inline FileSetup symlinkTo(const QString &target)
{
    return [target](const QString &fileName) { return QFile::link(target, fileName); };
}

// A symbolic link to `name` beside the file, which does not exist.
inline FileSetup danglingSymlink(const QString &name)
{
    return [name](const QString &fileName) { return QFile::link(QFileInfo(fileName).dir().filePath(name), fileName); };
}

// A file of `bytes` that reads as it starts and then as zeros, far larger
// than the disk space it takes.
inline FileSetup sparseFile(const QByteArray &start, off_t size)
{
    return [start, size](const QString &fileName) {
        return writeAll(fileName, start) && ::truncate(QFile::encodeName(fileName).constData(), size) == 0;
    };
}

// `bytes` in a file no one may write to.
inline FileSetup readOnlyFileHolding(const QByteArray &bytes)
{
    return [bytes](const QString &fileName) {
        return writeAll(fileName, bytes)
               && QFile::setPermissions(fileName, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    };
}

// `bytes` in a folder no one may write to.
inline FileSetup fileInReadOnlyFolder(const QByteArray &bytes)
{
    return [bytes](const QString &fileName) {
        return writeAll(fileName, bytes)
               && QFile::setPermissions(QFileInfo(fileName).path(), QFile::ReadOwner | QFile::ExeOwner);
    };
}
