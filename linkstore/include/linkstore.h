#pragma once

#include "filestamp.h"
#include "linkedit.h"
#include "linkfile.h"
#include "linkmerge.h"

#include <QString>

#include <functional>
#include <string_view>

class AtomicLineWriter;

// Called by LinkStore::scan() with each entry in order.
using LinkVisitor = std::function<void(qsizetype row, std::string_view description, std::string_view url,
                                       LinkEncoding encoding)>;

// How commit() ended.
enum class LinkCommitOutcome {
    // The change is in the file (an empty change: there was nothing to save).
    Saved,
    // An entry the change names no longer exists, or a move could not go
    // further: nothing was changed.
    NotApplied,
    // The list was loaded read-only (LinkEntries::readOnlyReason): nothing
    // was tried.
    ReadOnly,
    // A value the file cannot hold, or the file could not be saved: nothing
    // was written.
    Failed,
};

// What commit() did.
struct LinkCommit
{
    LinkCommitOutcome outcome = LinkCommitOutcome::Failed;
    // The file had changed since it was last loaded or saved here: it was
    // read again and the change applied to its new contents.
    bool rebased = false;
    // The list lacked the anchor line on top (the file was empty) and the
    // change did not bring it: it was put there, and `place` counts it.
    bool anchorAdded = false;
    // Where the change's last edit landed in `entries`.
    LinkEditPlace place;
    // Saved or NotApplied: what the file holds now, the caller's list from
    // now on: the caller's list with the change, or, when rebased, the
    // file's new contents (with the change when saved).
    LinkEntries entries;
    // Unless Saved, why, in words for the user: the entry that is gone, the
    // reason the list is read-only, or the file and why it was not saved.
    QString message;
    // Saved, but something short of a failure went wrong (the folder could
    // not be synced).
    QString warning;

    bool saved() const { return outcome == LinkCommitOutcome::Saved; }
};

// One links file and what this process last knew of it: the only code that
// creates, repairs or writes it. Every write runs under the file's lock
// (linkfilelock.h), shared by every process that uses the file, and first
// removes what killed saves left behind. A save never overwrites changes it
// has not seen.
class LinkStore
{
public:
    // Opening a list: which file, and what a missing one starts as. Nothing
    // is read or written until load(), loadForReading(), scan() or commit().
    //
    // The links file `fileName` of the program in `executableFolder`. The
    // user's file (forUser()) starts as the team list an administrator
    // provides, read with the same care as the links file itself, else as a
    // readable list beside a program that is not installed; its folder is
    // made when the file is first written. Any other file starts with the
    // default links, in a folder that must be there.
    explicit LinkStore(const QString &fileName, const QString &executableFolder = QString());
    // The user's file, $XDG_DATA_HOME/tolvane/VdTolvane.dat, which the
    // installed host, the editor plugin and the terminal command share.
    static LinkStore forUser(const QString &executableFolder);
    // The program's own: beside a build tree's or a portable copy's
    // executable when the file can be saved there, the user's otherwise.
    static LinkStore forProgram(const QString &executableFolder);

    const QString &fileName() const { return m_fileName; }

    // Reads the file, creating it when missing and putting the anchor line
    // back on top when it is not there. When that repair cannot be written,
    // the links are still returned, with entries->readOnlyReason saying why
    // they cannot be changed. False, with a message naming the file and the
    // reason, when there is nothing to show.
    bool load(LinkEntries *entries, QString *error);

    // Reads the list as load() gives it, without writing anything: no lock,
    // nothing created, nothing repaired. A file whose first line is not the
    // anchor gets it on top in memory only, and a missing file gives what it
    // would be created with, so the rows are those load() gives; the first
    // commit() writes the file so. False, with a message naming the file and
    // the reason, when it cannot be read.
    bool loadForReading(LinkEntries *entries, QString *error);

    // Hands every entry to `visit` in order, as loadForReading() lists them,
    // reading the file in pieces: a million links cost little more than
    // reading them. Writes nothing. False with a message naming the file and
    // the reason.
    bool scan(const LinkVisitor &visit, QString *error);

    // Saves `change`, its edits applied in order, all or none. `known` is
    // the list as this store last loaded or saved it; one loaded read-only
    // is refused. When the file is unchanged on disk (or gone), `known` with
    // the change is saved; when another writer changed it, it is read again
    // and the change applied to its new contents, the entries its edits name
    // found by their bytes. The file is checked once more the moment before
    // the new one is renamed over it: changed by a program that does not
    // take the lock, it is read and the change applied again. A file that
    // lacked the anchor line on top (an empty one) gets it there with its
    // first links. An empty change writes nothing.
    LinkCommit commit(const LinkChange &change, const LinkEntries &known);

    // Merges `theirs`, another version of this list (named `theirsName` in
    // messages), into the file against `base`, the version both came from
    // (an empty base: a union, nothing removed), and saves the result as
    // commit() saves a change: under the lock, from a read no write
    // overlapped, atomically and synced. What comes in from theirs obeys
    // the values a typed link obeys. *merge tells what changed; Saved
    // without writing when nothing did. A missing file is Failed: there is
    // nothing to merge into.
    LinkCommit merge(const LinkEntries &base, const LinkEntries &theirs, const QString &theirsName,
                     LinkMerge *merge);

    // Whether the file differs from what this store last loaded or saved.
    bool isChangedOnDisk() const;

private:
    enum class Read { Read, Missing, Failed };
    // One try at a save; ChangedMeanwhile: the file changed between its read
    // and the rename, and nothing was saved.
    enum class Attempt { Done, ChangedMeanwhile };
    Attempt applyAndSave(const LinkChange &change, const LinkEntries &known, LinkCommit *result);
    Attempt mergeAndSave(const LinkEntries &base, const LinkEntries &theirs, const QString &theirsName,
                         LinkMerge *merge, LinkCommit *result);
    // Runs `attempt` again while the file changed under it, a few times.
    LinkCommit saveRetrying(const std::function<Attempt(LinkCommit *)> &attempt);
    Read read(LinkEntries *entries, bool *repair, QString *reason);
    // What a missing file is created with.
    LinkEntries initialEntries() const;
    bool makeFolder(QString *error) const;
    bool create(QString *error);
    // Puts what the caller wrote into `writer` (one that refuses more than
    // MaxLinkFileSize, so that no save makes a file the reader refuses) in
    // place as the links file, in `encoding` from now on.
    bool save(AtomicLineWriter *writer, LinkEncoding encoding, QString *error, QString *warning);

    QString m_fileName;
    QString m_initialListFile;
    bool m_makesFolder = false;
    // A check that read the contents may find that it need not again.
    mutable FileStamp m_stamp;
    LinkEncoding m_encoding = LinkEncoding::Utf8;
};
