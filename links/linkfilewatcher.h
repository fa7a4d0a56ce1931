#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

// Tells when the links file may have changed on disk: written in place,
// replaced by a rename over it, removed or made again. Watches the file and
// its folder (a rename swaps the file, and the watch on the old one ends),
// and a symlink's target too. A burst of changes is told once, shortly
// after it began; whether the contents really differ is for the caller to
// check, since its own saves are seen here as well.
class LinkFileWatcher : public QObject
{
    Q_OBJECT

public:
    explicit LinkFileWatcher(const QString &fileName, QObject *parent = nullptr);

Q_SIGNALS:
    void changed();

private:
    void noteChange();
    void watchWhatExists();

    QString m_fileName;
    QFileSystemWatcher m_watcher;
    QTimer m_settle;
};
