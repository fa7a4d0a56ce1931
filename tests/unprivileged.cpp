/*
 * Lets tests run code as the nobody account and read back what it returned. The ids come from the
 * password database, GiveToUnprivilegedUser hands a file tree to that account, and RunUnprivileged
 * drops root inside a child process made by RunInChild. The child's string reaches the parent
 * through a pipe as UTF-8. Failures of the fork, pipe or drop come back as texts starting with
 * "child:", so callers tell them apart from what the body returned only by that prefix.
 */
#include "unprivileged.h"

#include <QByteArray>
#include <QDirIterator>
#include <QFile>

#include <cstdio>
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

uid_t UnprivilegedUser()
{
    const passwd *user = ::getpwnam("nobody");
    // With no passwd entry for nobody, the fixed id 65534 is used instead.
    return user ? user->pw_uid : 65534;
}

gid_t UnprivilegedGroup()
{
    const passwd *user = ::getpwnam("nobody");
    return user ? user->pw_gid : 65534;
}

bool GiveToUnprivilegedUser(const QString &path)
{
    if (::geteuid() != 0)
        return true;
    // lchown changes a symlink itself rather than its target, so links inside the tree are
    // re-owned but not followed.
    bool ok = ::lchown(QFile::encodeName(path).constData(), UnprivilegedUser(), UnprivilegedGroup()) == 0;
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        ok = ::lchown(QFile::encodeName(it.next()).constData(), UnprivilegedUser(), UnprivilegedGroup()) == 0 && ok;
    return ok;
}

QString RunUnprivileged(const std::function<QString()> &body)
{
    return RunInChild([&] {
        // Groups and gid must go first, because after setuid the process can no longer change
        // them. The final setuid(0) must fail, which proves root cannot be regained.
        if (::geteuid() == 0
            && (::setgroups(0, nullptr) != 0 || ::setgid(UnprivilegedGroup()) != 0
                || ::setuid(UnprivilegedUser()) != 0 || ::setuid(0) == 0))
            return QStringLiteral("child: could not drop root");
        return body();
    });
}

QString RunInChild(const std::function<QString()> &body)
{
    int pipe[2];
    if (::pipe(pipe) != 0)
        return QStringLiteral("child: no pipe");
    // Flushing stdio before the fork keeps buffered output from being written twice, once by each
    // process.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        return QStringLiteral("child: no fork");
    if (child == 0) {
        ::close(pipe[0]);
        const QByteArray answer = body().toUtf8();
        const char *data = answer.constData();
        // Loops because write may take only part of the data; an error or zero write stops early
        // and the parent gets the text cut short.
        for (qsizetype left = answer.size(); left > 0;) {
            const ssize_t n = ::write(pipe[1], data, size_t(left));
            if (n <= 0)
                break;
            data += n;
            left -= n;
        }
        // No exit handlers: they belong to the parent.
        ::_exit(0);
    }
    ::close(pipe[1]);
    QByteArray answer;
    char buffer[4096];
    // A return of 0 is end of file, which comes only once every write end is closed. That is why
    // the parent closes its own write end before reading and the child's end closes when it exits.
    for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0)
            break;
        answer.append(buffer, n);
    }
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child killed by a signal or exiting non-zero gives the raw waitpid status, and any text it
    // sent is thrown away.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return QStringLiteral("child: ended abnormally (status %1)").arg(status);
    return QString::fromUtf8(answer);
}
