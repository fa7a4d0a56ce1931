#include "linkstore.h"

#include "atomiclinewriter.h"
#include "linkedits.h"
#include "safefileread.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QSysInfo>

#include <cerrno>
#include <cstring>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Long enough to wait out a save of the largest file another process makes.
constexpr int LockWaitMs = 10000;
constexpr int LockPollMs = 100;
// A lock file is written the moment it is made; one still empty after this
// was left by a killed process.
constexpr qint64 UnwrittenLockMs = 1000;

QString readError(const QString &fileName, const QString &reason)
{
    return QStringLiteral("Could not read the links file \"%1\": %2.").arg(QDir::toNativeSeparators(fileName), reason);
}

// The file that is written: a symlink's target.
QString targetOf(const QString &fileName)
{
    const QString canonical = QFileInfo(fileName).canonicalFilePath();
    return canonical.isEmpty() ? QFileInfo(fileName).absoluteFilePath() : canonical;
}

LinkEntries defaultEntries()
{
    LinkEntries defaults;
    for (const DefaultLink &link : DefaultLinks) {
        defaults.descriptions.append(link.description);
        defaults.urls.append(link.url);
    }
    return defaults;
}

// QLockFile does not say why it could not write its file; doing what it
// does, once, finds the reason (a full disk, a quota).
QString whyLockFileFails(const QString &lockName)
{
    const QByteArray path = QFile::encodeName(lockName + QStringLiteral(".probe"));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    QString reason = QStringLiteral("unknown error");
    const QByteArray content(256, 'x');
    for (qsizetype written = 0; written < content.size();) {
        const ssize_t n = ::write(fd, content.constData() + written, size_t(content.size() - written));
        if (n <= 0) {
            reason = QString::fromLocal8Bit(std::strerror(errno));
            break;
        }
        written += n;
    }
    if (::fsync(fd) != 0)
        reason = QString::fromLocal8Bit(std::strerror(errno));
    ::close(fd);
    ::unlink(path.constData());
    return reason;
}

bool isDeadProcessHere(qint64 pid, const QString &host)
{
    return pid > 0 && (host.isEmpty() || host == QSysInfo::machineHostName()) && ::kill(pid_t(pid), 0) != 0
           && errno == ESRCH;
}

bool isOldUnwrittenLock(const QString &lockName)
{
    const QFileInfo file(lockName);
    return file.exists() && file.size() == 0
           && file.lastModified().msecsTo(QDateTime::currentDateTime()) > UnwrittenLockMs;
}

void removeIfAbandoned(const QString &lockName)
{
    QLockFile lock(lockName);
    qint64 pid = 0;
    QString host;
    QString application;
    if (lock.getLockInfo(&pid, &host, &application) ? isDeadProcessHere(pid, host) : isOldUnwrittenLock(lockName))
        ::unlink(QFile::encodeName(lockName).constData());
}

} // namespace

struct LinkFileLock::Private
{
    explicit Private(const QString &name) : file(name) {}
    QString fileName;
    QLockFile file;
};

LinkFileLock::LinkFileLock(const QString &fileName)
    : d(new Private(lockFileName(fileName)))
{
    d->fileName = fileName;
}

LinkFileLock::~LinkFileLock()
{
    delete d;
}

QString LinkFileLock::lockFileName(const QString &fileName)
{
    return targetOf(fileName) + QStringLiteral(".lock");
}

bool LinkFileLock::lock(QString *reason)
{
    // A lock whose process is gone is taken over at once; QLockFile also
    // takes one over that a live process has held past the stale time.
    QElapsedTimer waited;
    waited.start();
    do {
        if (d->file.tryLock(LockPollMs)) {
            RemoveStaleTemporaryFiles(d->fileName);
            return true;
        }
        if (d->file.error() != QLockFile::LockFailedError)
            break;
        // A process killed between creating the lock file and writing its
        // name into it leaves an empty one that names no process to ask;
        // one killed while QLockFile removed a stale lock leaves the lock it
        // took for that. Both are taken over here once clearly abandoned.
        const QString lockName = lockFileName(d->fileName);
        qint64 pid = 0;
        QString host;
        QString application;
        const bool named = d->file.getLockInfo(&pid, &host, &application);
        const bool abandoned = named ? isDeadProcessHere(pid, host) : isOldUnwrittenLock(lockName);
        if (abandoned) {
            if (!d->file.removeStaleLockFile())
                ::unlink(QFile::encodeName(lockName).constData());
            removeIfAbandoned(lockName + QStringLiteral(".rmlock"));
        }
    } while (waited.elapsed() < LockWaitMs);
    const QString lockName = QDir::toNativeSeparators(lockFileName(d->fileName));
    switch (d->file.error()) {
    case QLockFile::LockFailedError:
        *reason = QStringLiteral("another program is still writing it (it holds \"%1\")").arg(lockName);
        break;
    case QLockFile::PermissionError: {
        const QString folder = QDir::toNativeSeparators(QFileInfo(lockName).absolutePath());
        *reason = QStringLiteral("its folder \"%1\" is read-only (Permission denied)").arg(folder);
        break;
    }
    default: {
        const QFileInfo folder(QFileInfo(lockName).absolutePath());
        *reason = folder.isDir() ? QStringLiteral("could not create the lock file \"%1\" (%2)")
                                       .arg(lockName, whyLockFileFails(lockFileName(d->fileName)))
                                 : QStringLiteral("its folder \"%1\" does not exist")
                                       .arg(QDir::toNativeSeparators(folder.filePath()));
        break;
    }
    }
    return false;
}

void RemoveStaleTemporaryFiles(const QString &fileName)
{
    const QFileInfo target(targetOf(fileName));
    // QSaveFile's temporary name: the file's own name and six random
    // letters and digits. Six lower-case letters are more likely a word, as
    // in a user's own ".backup": those are left alone.
    const QRegularExpression pattern(QStringLiteral("^%1\\.(?![a-z]{6}$)[A-Za-z0-9]{6}$")
                                         .arg(QRegularExpression::escape(target.fileName())));
    const QDir folder = target.absoluteDir();
    const uid_t user = ::geteuid();
    const QStringList candidates = folder.entryList({target.fileName() + QStringLiteral(".??????")},
                                                    QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : candidates) {
        if (!pattern.match(name).hasMatch())
            continue;
        const QByteArray path = QFile::encodeName(folder.filePath(name));
        struct stat status {};
        // Only regular files of this user: never a link, never another's.
        if (::lstat(path.constData(), &status) != 0 || !S_ISREG(status.st_mode)
            || (user != 0 && status.st_uid != user))
            continue;
        ::unlink(path.constData());
    }
}

LinkStore::LinkStore(const QString &fileName)
    : m_fileName(fileName)
{
}

bool LinkStore::readUnderLock(LinkEntries *entries, ByteStringList *repairedLines, bool *repair, QString *error)
{
    QByteArray bytes;
    FileStamp stamp;
    QString reason;
    switch (ReadRegularFile(m_fileName, &bytes, &stamp, &reason)) {
    case ReadOutcome::Missing: {
        // Created from the defaults, then read back like any file.
        QString warning;
        if (!save(defaultEntries(), error, &warning))
            return false;
        return readUnderLock(entries, repairedLines, repair, error);
    }
    case ReadOutcome::Failed:
        *error = readError(m_fileName, reason);
        return false;
    case ReadOutcome::Read:
        break;
    }
    *repair = ParseLinks(std::move(bytes), entries, repairedLines);
    m_stamp = stamp;
    m_encoding = entries->encoding;
    return true;
}

bool LinkStore::load(LinkEntries *entries, QString *error)
{
    // Most loads only read; the lock is taken when the file must be written.
    QByteArray bytes;
    FileStamp stamp;
    QString reason;
    const ReadOutcome outcome = ReadRegularFile(m_fileName, &bytes, &stamp, &reason);
    if (outcome == ReadOutcome::Failed) {
        *error = readError(m_fileName, reason);
        return false;
    }
    LinkEntries loaded;
    if (outcome == ReadOutcome::Read && !ParseLinks(std::move(bytes), &loaded)) {
        m_stamp = stamp;
        m_encoding = loaded.encoding;
        *entries = std::move(loaded);
        return true;
    }

    LinkFileLock lock(m_fileName);
    QString lockFailure;
    if (!lock.lock(&lockFailure)) {
        if (outcome == ReadOutcome::Missing) {
            *error = SaveError(m_fileName, lockFailure);
            return false;
        }
        // The repair cannot be written: show the links as read, anchor on top.
        m_stamp = stamp;
        m_encoding = loaded.encoding;
        loaded.readOnlyReason = SaveError(m_fileName, lockFailure);
        *entries = std::move(loaded);
        return true;
    }
    bool repair = false;
    ByteStringList lines;
    if (!readUnderLock(&loaded, &lines, &repair, error))
        return false;
    // The repair keeps every line as read, only with the anchor on top.
    if (repair) {
        QString saveFailure;
        if (!saveLines(lines, loaded.utf8Bom, &saveFailure))
            loaded.readOnlyReason = saveFailure;
    }
    *entries = std::move(loaded);
    return true;
}

bool LinkStore::save(const LinkEntries &entries, QString *error, QString *warning)
{
    AtomicLineWriter writer(m_fileName);
    WriteLinkEntries(&writer, entries);
    if (!writer.commit(error, warning))
        return false;
    m_stamp = writer.stamp();
    return true;
}

bool LinkStore::saveLines(const ByteStringList &lines, bool utf8Bom, QString *error)
{
    AtomicLineWriter writer(m_fileName);
    WriteLines(&writer, lines, utf8Bom);
    QString warning;
    if (!writer.commit(error, &warning))
        return false;
    m_stamp = writer.stamp();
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

bool LinkStore::commit(const LinkEdit &edit, LinkEntries *entries, LinkCommit *result, QString *error,
                       bool editApplied)
{
    *result = LinkCommit{};
    LinkFileLock lock(m_fileName);
    QString lockFailure;
    if (!lock.lock(&lockFailure)) {
        *error = SaveError(m_fileName, lockFailure);
        return false;
    }

    struct stat status {};
    const bool exists = StatFile(m_fileName, &status);
    if (!exists || !isChangedOnDisk()) {
        // Ours as we left it, or gone: the caller's list with the edit.
        LinkEditPlace place;
        QString reason;
        if (editApplied) {
            if (!save(*entries, error, &result->warning))
                return false;
            result->applied = true;
            result->row = edit.row;
            result->selectRow = edit.kind == LinkEdit::Kind::Remove ? -1 : edit.row;
            if (edit.kind == LinkEdit::Kind::Insert)
                result->selectRow = edit.row > 0 && !edit.atEnd ? edit.row - 1 : -1;
            if (edit.kind == LinkEdit::Kind::Move)
                result->row = result->selectRow = edit.row + edit.delta;
            return true;
        }
        // In place, not on a copy: a million entries are slow to copy. A
        // failed save takes the edit back out.
        if (ApplyLinkEdit(entries, edit, &place, &reason) != LinkEditOutcome::Applied) {
            result->message = reason;
            return true;
        }
        if (!save(*entries, error, &result->warning)) {
            UndoLinkEdit(entries, edit, place);
            return false;
        }
        result->applied = true;
        result->row = place.row;
        result->selectRow = place.selectRow;
        return true;
    }

    // Someone else wrote it: this edit goes onto what is there now. Until
    // that is saved, the caller still holds the old list, and this store
    // must go on knowing the file as changed.
    const FileStamp knownStamp = m_stamp;
    const LinkEncoding knownEncoding = m_encoding;
    const auto forgetFresh = [&] {
        m_stamp = knownStamp;
        m_encoding = knownEncoding;
        return false;
    };
    LinkEntries fresh;
    bool repair = false;
    if (!readUnderLock(&fresh, nullptr, &repair, error))
        return forgetFresh();
    result->rebased = true;
    LinkEditPlace place;
    QString reason;
    const bool applied = ApplyLinkEdit(&fresh, edit, &place, &reason) == LinkEditOutcome::Applied;
    if (applied || repair) {
        if (!save(fresh, error, &result->warning))
            return forgetFresh();
    }
    result->applied = applied;
    result->message = reason;
    result->row = applied ? place.row : -1;
    result->selectRow = applied ? place.selectRow : -1;
    *entries = std::move(fresh);
    return true;
}
