#pragma once

#include "filestamp.h"
#include "linkedit.h"
#include "linkfile.h"
#include "linktext.h"

#include <QString>

// What commit() did.
struct LinkCommit
{
    // False when the entry the edit names no longer exists (or the edit was
    // refused): nothing was changed and `message` says why.
    bool applied = false;
    // The file had changed since it was last loaded or saved here: it was
    // read again and the edit applied to its new contents.
    bool rebased = false;
    int row = -1;       // where the edited line is now (for a removal: was)
    int selectRow = -1; // the row to select, -1 for none
    QString message;
    // Saved, but something short of a failure went wrong (the folder could
    // not be synced).
    QString warning;
};

// One links file and what this process last knew of it. Every write runs
// under a lock shared by every process that uses the file
// ("VdTolvane.dat.lock" beside it) and removes temporary files that a killed
// save left behind. A save never overwrites changes it has not seen.
class LinkStore
{
public:
    explicit LinkStore(const QString &fileName);

    const QString &fileName() const { return m_fileName; }

    // Reads the file, creating it with DefaultLinks when missing and putting
    // the anchor line back on top when it is not there. When that repair
    // cannot be written, the links are still returned, with
    // entries->readOnlyReason saying why they cannot be changed. False, with
    // a message naming the file and the reason, when there is nothing to show.
    bool load(LinkEntries *entries, QString *error);

    // Writes one edit. *entries is the list as this store last loaded or
    // saved it, before the edit (or, with editApplied, the same list with the
    // edit already applied). When the file is unchanged on disk, that list
    // with the edit is saved. When it changed, it is read again, the edit is
    // applied to its new contents by the bytes it names, and that is saved.
    // When the file was deleted, the list with the edit recreates it.
    // On true *entries is what the file now holds (unchanged when the edit
    // did not apply: see LinkCommit::applied). On false nothing was written,
    // *entries is unchanged and *error names the file and the reason.
    bool commit(const LinkEdit &edit, LinkEntries *entries, LinkCommit *result, QString *error,
                bool editApplied = false);

    // Whether the file differs from what this store last loaded or saved.
    bool isChangedOnDisk() const;

    const FileStamp &stamp() const { return m_stamp; }
    LinkEncoding encoding() const { return m_encoding; }

private:
    bool readUnderLock(LinkEntries *entries, ByteStringList *repairedLines, bool *repair, QString *error);
    bool save(const LinkEntries &entries, QString *error, QString *warning);
    bool saveLines(const ByteStringList &lines, bool utf8Bom, QString *error);

    QString m_fileName;
    // A check that read the contents may find that it need not again.
    mutable FileStamp m_stamp;
    LinkEncoding m_encoding = LinkEncoding::Utf8;
};

// The lock every writer of `fileName` holds while it writes; removes
// temporary files of killed saves once it has it.
class LinkFileLock
{
public:
    explicit LinkFileLock(const QString &fileName);
    ~LinkFileLock();
    LinkFileLock(const LinkFileLock &) = delete;
    LinkFileLock &operator=(const LinkFileLock &) = delete;

    // False with the reason, fit to follow "Could not save ...: ".
    bool lock(QString *reason);

    static QString lockFileName(const QString &fileName);

private:
    struct Private;
    Private *d;
};

// Removes the temporary files ("VdTolvane.dat.XXXXXX") that a save killed
// before its rename left beside `fileName`. Call only under the lock.
void RemoveStaleTemporaryFiles(const QString &fileName);
