#include "lockowner.h"

#include "filedescriptor.h"

#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <cerrno>
#include <csignal>
#include <limits>

#include <fcntl.h>
#include <unistd.h>

namespace {

QByteArray readSmallFile(const QByteArray &path)
{
    const FileDescriptor file(::open(path.constData(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0)
        return {};
    char buffer[1024];
    const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
    return count > 0 ? QByteArray(buffer, count) : QByteArray();
}

// The start time of process `pid` in clock ticks since boot, from
// /proc/PID/stat; empty without /proc.
QByteArray startTimeOf(qint64 pid)
{
    const QByteArray stat = readSmallFile("/proc/" + QByteArray::number(pid) + "/stat");
    // The name in parentheses may hold spaces and parentheses itself.
    const qsizetype nameEnd = stat.lastIndexOf(')');
    if (nameEnd < 0)
        return {};
    const QList<QByteArray> fields = stat.mid(nameEnd + 2).split(' ');
    // Field 22 of the file; the state, field 3, comes first after the name.
    constexpr int StartTimeField = 22 - 3;
    return fields.size() > StartTimeField ? fields.at(StartTimeField) : QByteArray();
}

// The executable's name, as QLockFile writes it, so that older versions
// of this program see the lock's owner as the process with its ID.
QString programName()
{
    char target[4096];
    const ssize_t length = ::readlink("/proc/self/exe", target, sizeof target - 1);
    if (length <= 0)
        return QString::fromLocal8Bit(program_invocation_short_name);
    QByteArray path(target, length);
    if (path.endsWith(" (deleted)"))
        path.chop(int(sizeof " (deleted)" - 1));
    return QFileInfo(QFile::decodeName(path)).fileName();
}

QByteArray lineAt(const QList<QByteArray> &lines, int index)
{
    return index < lines.size() ? lines.at(index) : QByteArray();
}

} // namespace

LockOwner LockOwner::self()
{
    LockOwner owner;
    owner.pid = ::getpid();
    owner.program = programName();
    owner.host = QSysInfo::machineHostName();
    owner.machineId = QSysInfo::machineUniqueId();
    owner.bootId = QSysInfo::bootUniqueId();
    owner.started = startTimeOf(owner.pid);
    return owner;
}

bool LockOwner::parse(const QByteArray &contents, LockOwner *owner)
{
    const QList<QByteArray> lines = contents.split('\n');
    bool number = false;
    const qint64 pid = lineAt(lines, 0).toLongLong(&number);
    if (!number || pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return false;
    owner->pid = pid;
    owner->program = QString::fromUtf8(lineAt(lines, 1));
    owner->host = QString::fromUtf8(lineAt(lines, 2));
    owner->machineId = lineAt(lines, 3);
    owner->bootId = lineAt(lines, 4);
    owner->started = lineAt(lines, 5);
    return true;
}

QByteArray LockOwner::contents() const
{
    return QByteArray::number(pid) + '\n' + program.toUtf8() + '\n' + host.toUtf8() + '\n' + machineId + '\n'
           + bootId + '\n' + started + '\n';
}

bool LockOwner::isGone() const
{
    // The machine's ID tells machines apart where both have one, as
    // QLockFile does; else the host's name, none meaning this one.
    const QByteArray ourMachine = QSysInfo::machineUniqueId();
    const bool here = !machineId.isEmpty() && !ourMachine.isEmpty()
                          ? machineId == ourMachine
                          : host.isEmpty() || host == QSysInfo::machineHostName();
    if (!here)
        return false;
    const QByteArray ourBoot = QSysInfo::bootUniqueId();
    if (!bootId.isEmpty() && !ourBoot.isEmpty() && bootId != ourBoot)
        return true;
    if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
        return true;
    if (started.isEmpty())
        return false;
    const QByteArray now = startTimeOf(pid);
    return !now.isEmpty() && now != started;
}
