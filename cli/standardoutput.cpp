#include "standardoutput.h"

#include "command.h"

#include <QFile>
#include <QString>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <pthread.h>
#include <unistd.h>

namespace {

// errno of the first write that failed; EPIPE when the reader went away.
int failure = 0;

// What stdout is, for the message: a file's or a device's path, if /proc
// tells.
QString standardOutputName()
{
    char target[4096];
    const ssize_t length = ::readlink("/proc/self/fd/1", target, sizeof target);
    if (length <= 0 || target[0] != '/')
        return {};
    return QFile::decodeName(QByteArray(target, qsizetype(length)));
}

} // namespace

void WriteStandardOutput(std::string_view bytes)
{
    if (failure != 0 || bytes.empty())
        return;
    // A closed pipe would raise SIGPIPE and kill the process with 141; held
    // while writing, it turns into EPIPE, and the signal it left pending is
    // taken back before it is let through again.
    sigset_t pipeSignal;
    sigset_t saved;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &saved);
    for (const char *p = bytes.data(), *end = p + bytes.size(); p < end;) {
        const ssize_t written = ::write(STDOUT_FILENO, p, size_t(end - p));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            failure = written < 0 ? errno : EIO;
            break;
        }
        p += written;
    }
    if (failure == EPIPE) {
        const timespec now{};
        while (sigtimedwait(&pipeSignal, nullptr, &now) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
}

int StandardOutputStatus(int status)
{
    // Whatever went through stdio (Qt's own messages) is written now.
    QString reason;
    if (failure == 0 && std::fflush(stdout) != 0)
        failure = errno;
    if (failure == 0 && std::ferror(stdout))
        reason = QStringLiteral("an earlier write failed");
    else if (failure == 0 || failure == EPIPE)
        return status;
    else
        reason = QString::fromLocal8Bit(std::strerror(failure));
    const QString name = standardOutputName();
    return Fail(ExitFailed, name.isEmpty()
                                ? QStringLiteral("Could not write to standard output: %1.").arg(reason)
                                : QStringLiteral("Could not write to standard output, \"%1\": %2.").arg(name, reason));
}
