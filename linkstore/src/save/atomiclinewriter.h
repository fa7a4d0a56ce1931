#pragma once

#include "filestamp.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <string_view>

// Writes a file of CR LF-ended lines so that it is either fully replaced or
// left as it was: a temporary file beside it, renamed over it on commit().
// A file that is there already keeps its owner, group and mode, and one that
// is read-only is refused, for root as for anyone; a new one gets the mode
// the process's umask gives. A symlink is written through to its target.
// Works on its own descriptors only (no /proc needed).
class AtomicLineWriter
{
public:
    explicit AtomicLineWriter(const QString &fileName);
    // A file larger than `maxSize` is refused: past it nothing more is
    // written, the temporary file goes at once, and commit() fails with the
    // size it would have had.
    AtomicLineWriter(const QString &fileName, qint64 maxSize);
    ~AtomicLineWriter();
    AtomicLineWriter(const AtomicLineWriter &) = delete;
    AtomicLineWriter &operator=(const AtomicLineWriter &) = delete;

    // Each line is the concatenation of the parts given before endLine().
    void add(std::string_view part);
    void endLine();

    // Called by commit() once the new file is written and synced, the moment
    // before it is renamed into place: false when the file it replaces is no
    // longer the one its contents were made from (a program that does not
    // take the lock wrote it meanwhile). commit() then fails and
    // replacedFileChanged() is true.
    void setReplaceOnlyIf(std::function<bool()> stillAsRead) { m_stillAsRead = std::move(stillAsRead); }
    bool replacedFileChanged() const { return m_replacedFileChanged; }

    // On failure returns false with a message naming the file and the reason,
    // and the temporary file is gone. The file is in place once this returns
    // true; *warning is then set when the folder could not be synced, so the
    // rename may not survive a crash.
    bool commit(QString *error, QString *warning);
    // commit() for a file other than the links file, whose caller words the
    // messages: *reason alone ("No space left on device"), and
    // *folderSyncFailure why the folder could not be synced.
    bool commitFile(QString *reason, QString *folderSyncFailure);

    // The written file, as stamped after commit().
    const FileStamp &stamp() const { return m_stamp; }
    // The bytes added so far.
    qint64 size() const { return m_size; }

private:
    bool checkExistingFile();
    void createTemporaryFile();
    bool writeBuffer();
    bool writeAll(const char *data, qsizetype size);
    bool keepOwnerAndMode();
    void stampWrittenFile(struct stat *written);
    void discardTemporaryFile();
    void fail(const QString &reason);

    QString m_fileName;
    QString m_target;
    QByteArray m_temporary; // its path, while it exists
    int m_fd = -1;
    QByteArray m_buffer;
    qsizetype m_used = 0;
    qint64 m_size = 0;
    qint64 m_maxSize = -1;
    QString m_failure;
    bool m_existed = false;
    struct stat m_existing {};
    quint64 m_digest = 0;
    FileStamp m_stamp;
    std::function<bool()> m_stillAsRead;
    bool m_replacedFileChanged = false;
};

// The message for a failed save of `fileName`.
QString SaveError(const QString &fileName, const QString &reason);

// The reason, fit to follow "Could not save ...: ", when making a file in
// `folder` failed with `error` (an errno) for the folder's sake: read-only
// to this user, on a file system mounted read-only, or missing. Empty for
// any other error.
QString FolderRefusal(const QString &folder, int error);

// Removes the temporary files that saves of `fileName` killed before their
// rename left beside it: only names no one but these saves uses, only
// regular files of this user. Call only under the file's lock.
void RemoveAbandonedSaves(const QString &fileName);
