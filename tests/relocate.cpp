#include "relocate.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

namespace {
constexpr char RelocatedVariable[] = "TOLVANE_TEST_RELOCATED";
}

int RunFromTemporaryCopy(char *argv[])
{
    if (std::getenv(RelocatedVariable))
        return -1;

    QTemporaryDir folder;
    const QString original = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    const QString copy = folder.filePath(QFileInfo(original).fileName());
    if (!folder.isValid() || !QFile::copy(original, copy)) {
        std::fprintf(stderr, "could not copy %s into a temporary folder\n", qPrintable(original));
        return 1;
    }
    ::setenv(RelocatedVariable, "1", 1);

    const QByteArray program = QFile::encodeName(copy);
    const pid_t child = ::fork();
    if (child == 0) {
        argv[0] = const_cast<char *>(program.constData());
        ::execv(program.constData(), argv);
        std::perror("execv");
        ::_exit(127);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child)
        return 1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
