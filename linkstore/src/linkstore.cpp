#include "linkstore.h"

#include "atomiclinewriter.h"
#include "incominglines.h"
#include "linkedits.h"
#include "linkentrieslines.h"
#include "linkfilelocation.h"
#include "linkfilelock.h"
#include "linkfilewrite.h"
#include "linkmergelists.h"
#include "linkscan.h"
#include "safefileread.h"

#include <QCoreApplication>
#include <QDir>

namespace {

// How often a save that found the file changed under it, by a program that
// does not take the lock, reads it and applies its change again.
constexpr int MaxSaveAttempts = 5;

QString keptChanging()
{
    return QCoreApplication::translate("LinkStore",
                                       "another program kept changing it while it was saved (it does not take the lock)");
}

LinkEntries defaultEntries()
{
    LinkEntries defaults;
    for (const DefaultLink &link : DefaultLinks)
        defaults.insert(defaults.count(), {std::string(link.description), std::string(link.url)});
    return defaults;
}

// Takes the file's lock and clears what killed saves left; false with the
// message for a failed save.
bool lockForWriting(LinkFileLock *lock, const QString &fileName, QString *error)
{
    QString reason;
    if (!lock->lock(&reason)) {
        *error = SaveError(fileName, reason);
        return false;
    }
    RemoveAbandonedSaves(fileName);
    return true;
}

bool hasAnchorOnTop(const LinkEntries &entries)
{
    return entries.count() > 0 && LinkEntriesLines::of(entries).at(0) == AnchorLink();
}

// The first links written into a file that lacked the anchor on top (an
// empty one) go below it, as the next load would put it there: the rows
// are then the ones every later read shows. A change that brings the
// anchor itself (an import of an export) needs none.
void putAnchorOnTop(LinkEntries *entries, LinkCommit *result)
{
    if (entries->count() == 0 || hasAnchorOnTop(*entries))
        return;
    LinkEntriesLines::of(*entries).insert(0, AnchorLink());
    result->anchorAdded = true;
    for (int *row : {&result->place.row, &result->place.selectRow, &result->place.fromRow}) {
        if (*row >= 0)
            ++*row;
    }
}

} // namespace

LinkStore::LinkStore(const QString &fileName, const QString &executableFolder)
    : m_fileName(fileName)
    , m_initialListFile(InitialListFileFor(fileName, executableFolder))
    , m_makesFolder(fileName == UserLinkFileName())
{
}

LinkStore LinkStore::forUser(const QString &executableFolder)
{
    return LinkStore(UserLinkFileName(), executableFolder);
}

LinkStore LinkStore::forProgram(const QString &executableFolder)
{
    return LinkStore(ChooseLinkFileName(executableFolder), executableFolder);
}

bool LinkStore::makeFolder(QString *error) const
{
    // The user's data folder may not be there yet.
    return !m_makesFolder || MakeLinkFileFolder(m_fileName, error);
}

LinkStore::Read LinkStore::read(LinkEntries *entries, bool *repair, QString *reason)
{
    // Only a read no write overlapped: a torn file read here would be saved
    // back whole.
    QByteArray bytes;
    FileStamp stamp;
    // A list much shorter than the one last seen here may be an editor's
    // save caught halfway.
    switch (ReadSettledFile(m_fileName, &bytes, &stamp, reason, m_stamp.exists ? qint64(m_stamp.size) : 0)) {
    case ReadOutcome::Missing:
        m_stamp = FileStamp{};
        return Read::Missing;
    case ReadOutcome::Failed:
        return Read::Failed;
    case ReadOutcome::Read:
        break;
    }
    *repair = ParseLinks(std::move(bytes), entries);
    m_stamp = stamp;
    m_encoding = entries->encoding;
    return Read::Read;
}

LinkEntries LinkStore::initialEntries() const
{
    // What cannot be read there is no reason to have no links.
    LinkEntries initial = defaultEntries();
    QByteArray bytes;
    FileStamp stamp;
    QString reason;
    if (!m_initialListFile.isEmpty()
        && ReadSettledFile(m_initialListFile, &bytes, &stamp, &reason) == ReadOutcome::Read && !bytes.isEmpty()) {
        ParseLinks(std::move(bytes), &initial);
    }
    return initial;
}

bool LinkStore::create(QString *error)
{
    // The initial list's lines as read, the anchor on top: a copy, not a
    // rewrite.
    const LinkEntries initial = initialEntries();
    AtomicLineWriter writer(m_fileName, MaxLinkFileSize);
    WriteRepairedLines(&writer, initial);
    QString warning;
    return save(&writer, initial.encoding, error, &warning);
}

bool LinkStore::save(AtomicLineWriter *writer, LinkEncoding encoding, QString *error, QString *warning)
{
    // The check before the save began left a window as long as writing and
    // syncing the list; this one leaves next to none.
    writer->setReplaceOnlyIf([this] { return !isChangedOnDisk(); });
    if (!writer->commit(error, warning))
        return false;
    m_stamp = writer->stamp();
    m_encoding = encoding;
    return true;
}

bool LinkStore::load(LinkEntries *entries, QString *error)
{
    if (!makeFolder(error))
        return false;
    // Most loads only read; the lock is taken when the file must be written.
    LinkEntries loaded;
    bool repair = false;
    QString reason;
    const Read outcome = read(&loaded, &repair, &reason);
    if (outcome == Read::Failed) {
        *error = LinkFileReadError(m_fileName, reason);
        return false;
    }
    if (outcome == Read::Read && !repair) {
        *entries = std::move(loaded);
        return true;
    }

    LinkFileLock lock(m_fileName);
    QString lockFailure;
    if (!lockForWriting(&lock, m_fileName, &lockFailure)) {
        if (outcome == Read::Missing) {
            *error = lockFailure;
            return false;
        }
        // The repair cannot be written: show the links as read, anchor on top.
        loaded.readOnlyReason = lockFailure;
        *entries = std::move(loaded);
        return true;
    }
    // Read again under the lock: another process may have got there first.
    Read again = read(&loaded, &repair, &reason);
    if (again == Read::Missing) {
        if (!create(error))
            return false;
        again = read(&loaded, &repair, &reason);
        if (again == Read::Missing)
            reason = QCoreApplication::translate("LinkStore", "it vanished right after it was made");
    }
    if (again != Read::Read) {
        *error = LinkFileReadError(m_fileName, reason);
        return false;
    }
    if (repair) {
        QString saveFailure;
        QString warning;
        AtomicLineWriter writer(m_fileName, MaxLinkFileSize);
        WriteRepairedLines(&writer, loaded);
        if (!save(&writer, loaded.encoding, &saveFailure, &warning))
            loaded.readOnlyReason = saveFailure;
    }
    *entries = std::move(loaded);
    return true;
}

bool LinkStore::loadForReading(LinkEntries *entries, QString *error)
{
    bool repair = false;
    QString reason;
    switch (read(entries, &repair, &reason)) {
    case Read::Read:
        return true;
    case Read::Failed:
        *error = LinkFileReadError(m_fileName, reason);
        return false;
    case Read::Missing:
        break;
    }
    // Known as missing: a commit saves the list, unless another writer made
    // the file meanwhile.
    *entries = initialEntries();
    m_stamp = FileStamp{};
    m_encoding = entries->encoding;
    return true;
}

bool LinkStore::scan(const LinkVisitor &visit, QString *error)
{
    switch (ScanLinks(m_fileName, visit, error)) {
    case LinkScanOutcome::Scanned:
        return true;
    case LinkScanOutcome::Failed:
        return false;
    case LinkScanOutcome::Missing:
        break;
    }
    LinkEntries entries;
    if (!loadForReading(&entries, error))
        return false;
    entries.forEachEntry([&](qsizetype row, std::string_view description, std::string_view url) {
        visit(row, description, url, entries.encoding);
    });
    return true;
}

bool LinkStore::isChangedOnDisk() const
{
    struct stat status {};
    if (!StatFile(m_fileName, &status))
        return m_stamp.exists;
    if (!m_stamp.matches(status))
        return true;
    if (!m_stamp.needsContentCheck)
        return false;
    // Once the file's time tick has passed, a later write moves its times:
    // contents found unchanged then need not be read again.
    const bool pastTick = !FileStamp::of(status).needsContentCheck;
    QByteArray bytes;
    FileStamp now;
    QString reason;
    if (ReadRegularFile(m_fileName, &bytes, &now, &reason) != ReadOutcome::Read)
        return true;
    const bool changed = DigestOf({bytes.constData(), size_t(bytes.size())}) != m_stamp.digest;
    if (!changed && pastTick)
        m_stamp.needsContentCheck = false;
    return changed;
}

LinkCommit LinkStore::commit(const LinkChange &change, const LinkEntries &known)
{
    LinkCommit result;
    if (change.empty()) {
        result.outcome = LinkCommitOutcome::Saved;
        result.entries = known;
        return result;
    }
    if (!known.readOnlyReason.isEmpty()) {
        result.outcome = LinkCommitOutcome::ReadOnly;
        result.message = known.readOnlyReason;
        return result;
    }
    if (!makeFolder(&result.message))
        return result;
    LinkFileLock lock(m_fileName);
    if (!lockForWriting(&lock, m_fileName, &result.message))
        return result;

    // Until the caller takes the result, it holds `known`, and this store
    // must go on knowing the file as it was.
    const FileStamp knownStamp = m_stamp;
    const LinkEncoding knownEncoding = m_encoding;
    result = saveRetrying([&](LinkCommit *attempt) { return applyAndSave(change, known, attempt); });
    if (result.outcome == LinkCommitOutcome::Failed) {
        m_stamp = knownStamp;
        m_encoding = knownEncoding;
    }
    return result;
}

LinkStore::Attempt LinkStore::applyAndSave(const LinkChange &change, const LinkEntries &known, LinkCommit *result)
{
    // Ours as we left it, or gone: the caller's list. Someone else wrote it:
    // its new contents.
    LinkEntries entries;
    bool repair = false;
    if (isChangedOnDisk()) {
        QString reason;
        const Read outcome = read(&entries, &repair, &reason);
        if (outcome == Read::Failed) {
            result->message = SaveError(m_fileName, reason);
            return Attempt::Done;
        }
        result->rebased = outcome == Read::Read;
    }
    if (!result->rebased)
        entries = known;

    const LinkEntries before = entries;
    const bool lackedAnchor = !hasAnchorOnTop(entries);
    result->outcome = LinkCommitOutcome::Saved;
    for (const LinkEdit &edit : change) {
        QString reason;
        const LinkEditOutcome outcome = ApplyLinkEdit(&entries, edit, &result->place, &reason);
        if (outcome == LinkEditOutcome::Refused) {
            result->outcome = LinkCommitOutcome::Failed;
            result->message = reason;
            return Attempt::Done;
        }
        if (outcome != LinkEditOutcome::Applied) {
            // All or nothing: what was applied so far is dropped.
            result->outcome = LinkCommitOutcome::NotApplied;
            result->message = reason;
            result->place = {};
            entries = before;
            break;
        }
    }
    const bool applied = result->saved();
    if (applied && lackedAnchor)
        putAnchorOnTop(&entries, result);
    // A change is written as entries; a file read again that only needs its
    // anchor back gets just that.
    if (applied || repair) {
        AtomicLineWriter writer(m_fileName, MaxLinkFileSize);
        if (applied)
            WriteLinkEntries(&writer, entries);
        else
            WriteRepairedLines(&writer, entries);
        QString failure;
        if (!save(&writer, entries.encoding, &failure, &result->warning)) {
            result->outcome = LinkCommitOutcome::Failed;
            result->message = failure;
            return writer.replacedFileChanged() ? Attempt::ChangedMeanwhile : Attempt::Done;
        }
    }
    result->entries = std::move(entries);
    return Attempt::Done;
}

LinkCommit LinkStore::merge(const LinkEntries &base, const LinkEntries &theirs, const QString &theirsName,
                            LinkMerge *merge)
{
    LinkCommit result;
    LinkFileLock lock(m_fileName);
    if (!lockForWriting(&lock, m_fileName, &result.message)) {
        *merge = LinkMerge{};
        return result;
    }
    return saveRetrying([&](LinkCommit *attempt) { return mergeAndSave(base, theirs, theirsName, merge, attempt); });
}

LinkCommit LinkStore::saveRetrying(const std::function<Attempt(LinkCommit *)> &attempt)
{
    LinkCommit result;
    for (int tries = 1;; ++tries) {
        result = LinkCommit{};
        if (attempt(&result) != Attempt::ChangedMeanwhile)
            return result;
        if (tries == MaxSaveAttempts) {
            result.message = SaveError(m_fileName, keptChanging());
            return result;
        }
    }
}

LinkStore::Attempt LinkStore::mergeAndSave(const LinkEntries &base, const LinkEntries &theirs,
                                           const QString &theirsName, LinkMerge *merge, LinkCommit *result)
{
    *merge = LinkMerge{};
    LinkEntries ours;
    bool repair = false;
    QString reason;
    switch (read(&ours, &repair, &reason)) {
    case Read::Missing:
        reason = QCoreApplication::translate("LinkMerge", "there is no such file");
        [[fallthrough]];
    case Read::Failed:
        result->message = LinkFileReadError(m_fileName, reason);
        return Attempt::Done;
    case Read::Read:
        break;
    }
    QString why;
    if (!MergeLinkLists(base, ours, theirs, merge, &why)) {
        result->message = QCoreApplication::translate("LinkMerge", "Could not merge \"%1\" into \"%2\". %3")
                              .arg(QDir::toNativeSeparators(theirsName), QDir::toNativeSeparators(m_fileName), why);
        return Attempt::Done;
    }
    if (merge->added + merge->edited > 0 || !merge->editedOnBoth.empty()) {
        result->message = IncomingLineRefusal(ours, merge->entries, theirs, theirsName);
        if (!result->message.isEmpty())
            return Attempt::Done;
    }
    result->outcome = LinkCommitOutcome::Saved;
    if (!merge->changesOurs() && !repair) {
        result->entries = std::move(ours);
        return Attempt::Done;
    }
    AtomicLineWriter writer(m_fileName, MaxLinkFileSize);
    WriteLinkEntries(&writer, merge->entries);
    QString failure;
    if (!save(&writer, merge->entries.encoding, &failure, &result->warning)) {
        result->outcome = LinkCommitOutcome::Failed;
        result->message = failure;
        return writer.replacedFileChanged() ? Attempt::ChangedMeanwhile : Attempt::Done;
    }
    merge->warning = result->warning;
    result->entries = merge->entries;
    return Attempt::Done;
}
