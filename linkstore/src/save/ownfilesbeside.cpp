#include "ownfilesbeside.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <sys/stat.h>
#include <unistd.h>

QByteArray RandomNameLetters()
{
    static constexpr char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray letters(RandomNameLength, Qt::Uninitialized);
    for (char &letter : letters)
        letter = Letters[QRandomGenerator::global()->bounded(int(sizeof Letters - 1))];
    return letters;
}

namespace {

bool isRandomPart(QStringView part)
{
    if (part.size() != RandomNameLength)
        return false;
    for (const QChar c : part) {
        const bool letterOrDigit = (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
                                   || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
                                   || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
        if (!letterOrDigit)
            return false;
    }
    return true;
}

} // namespace

std::vector<QByteArray> OwnFilesBeside(const QString &target, const QString &infix, const QStringList &exactNames)
{
    const QFileInfo info(target);
    const QString stem = info.fileName() + infix;
    const QDir folder = info.absoluteDir();
    const uid_t user = ::geteuid();
    std::vector<QByteArray> found;
    // Compared by hand, not as name filters: the file's own name may hold
    // the characters of a wildcard.
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const bool ours = name.startsWith(stem) && isRandomPart(QStringView(name).mid(stem.size()));
        if (!ours && !exactNames.contains(name))
            continue;
        const QByteArray path = QFile::encodeName(folder.filePath(name));
        struct stat status {};
        if (::lstat(path.constData(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != user)
            continue;
        found.push_back(path);
    }
    return found;
}
