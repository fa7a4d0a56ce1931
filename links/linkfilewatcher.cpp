#include "linkfilewatcher.h"

#include <QFileInfo>

namespace {

// Long enough for a writer to finish a rename, short enough that the list
// shows the new contents well within a second.
constexpr int SettleMs = 100;

} // namespace

LinkFileWatcher::LinkFileWatcher(const QString &fileName, QObject *parent)
    : QObject(parent)
    , m_fileName(fileName)
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(SettleMs);
    connect(&m_settle, &QTimer::timeout, this, [this] {
        watchWhatExists();
        Q_EMIT changed();
    });
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &LinkFileWatcher::noteChange);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &LinkFileWatcher::noteChange);
    watchWhatExists();
}

void LinkFileWatcher::noteChange()
{
    // Not restarted by later changes: a writer that never pauses is still
    // shown.
    if (!m_settle.isActive())
        m_settle.start();
}

void LinkFileWatcher::watchWhatExists()
{
    const QFileInfo file(m_fileName);
    QStringList files{file.absoluteFilePath()};
    QStringList folders{file.absolutePath()};
    const QString target = file.canonicalFilePath();
    if (!target.isEmpty() && target != file.absoluteFilePath()) {
        files << target;
        folders << QFileInfo(target).absolutePath();
    }
    // The watch on a file follows the file that was there: after a rename
    // over it, it would watch the old one until that is gone. Watched anew.
    for (const QString &path : files) {
        m_watcher.removePath(path);
        if (QFileInfo::exists(path))
            m_watcher.addPath(path);
    }
    const QStringList watched = m_watcher.directories();
    for (const QString &path : folders) {
        if (!watched.contains(path) && QFileInfo::exists(path))
            m_watcher.addPath(path);
    }
}
