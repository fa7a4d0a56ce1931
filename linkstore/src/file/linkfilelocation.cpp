#include "linkfilelocation.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char FileName[] = "VdTolvane.dat";

bool canWrite(const QString &path)
{
    return ::access(QFile::encodeName(path).constData(), W_OK) == 0;
}

// A file there can be replaced by a rename: the folder takes new files, and
// an existing file is not read-only.
bool canSaveAtomically(const QString &folder)
{
    const QString file = LinkFileIn(folder);
    return canWrite(folder) && (!QFileInfo::exists(file) || canWrite(file));
}

} // namespace

QString LinkFileIn(const QString &folder)
{
    return QDir::toNativeSeparators(folder + QLatin1Char('/')) + QLatin1String(FileName);
}

QString UserLinkFileName()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return LinkFileIn(data + QStringLiteral("/tolvane"));
}

QString UserStateFolder()
{
    QString home = QFile::decodeName(qgetenv("XDG_STATE_HOME"));
    if (home.isEmpty() || QDir::isRelativePath(home))
        home = QDir::homePath() + QStringLiteral("/.local/state");
    return QDir::cleanPath(home + QStringLiteral("/tolvane"));
}

QString LinkFileIdentity(const QString &linkFileName)
{
    const QFileInfo file(linkFileName);
    const QString canonical = file.canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    const QString folder = QFileInfo(file.absolutePath()).canonicalFilePath();
    if (folder.isEmpty())
        return QDir::cleanPath(file.absoluteFilePath());
    return QDir::cleanPath(folder + QLatin1Char('/') + file.fileName());
}

QString LinkFindingsFileFor(const QString &linkFileName)
{
    // Any path gives a short name of its own; the file says which links
    // file it is for, so that a name shared by chance is never taken.
    const QByteArray digest
        = QCryptographicHash::hash(QFile::encodeName(LinkFileIdentity(linkFileName)), QCryptographicHash::Sha256);
    return UserStateFolder() + QStringLiteral("/findings-") + QString::fromLatin1(digest.left(8).toHex())
           + QStringLiteral(".txt");
}

bool MakePrivateFolder(const QString &folder, QString *reason)
{
    const QString path = QDir::cleanPath(QDir(folder).absolutePath());
    QString made;
    for (const QString &part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        made += QLatin1Char('/') + part;
        const QByteArray name = QFile::encodeName(made);
        if (::mkdir(name.constData(), 0700) == 0)
            continue;
        const int error = errno;
        // A folder above that this user may not make may well be there.
        struct stat status {};
        if (::stat(name.constData(), &status) == 0 && S_ISDIR(status.st_mode))
            continue;
        *reason = QString::fromLocal8Bit(std::strerror(error));
        return false;
    }
    return true;
}

QString TeamLinkFileName()
{
    // The first configuration folder is the user's own; the team list is
    // the system's.
    QStringList folders = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    folders.removeAll(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    for (const QString &folder : std::as_const(folders)) {
        const QString candidate = LinkFileIn(folder + QStringLiteral("/tolvane"));
        if (QFileInfo::exists(candidate))
            return candidate;
    }
    return {};
}

bool IsInstalledProgramFolder(const QString &executableFolder)
{
    return QFileInfo(executableFolder + QStringLiteral("/" TOLVANE_PRIVATE_FROM_BINDIR)).isDir();
}

QString ChooseLinkFileName(const QString &executableFolder)
{
    if (!IsInstalledProgramFolder(executableFolder) && canSaveAtomically(executableFolder))
        return LinkFileIn(executableFolder);
    return UserLinkFileName();
}

QString InitialListFileFor(const QString &linkFileName, const QString &executableFolder)
{
    if (linkFileName != UserLinkFileName())
        return {};
    const QString team = TeamLinkFileName();
    if (!team.isEmpty())
        return team;
    // A portable copy on a read-only medium: its list is where the user's begins.
    if (executableFolder.isEmpty())
        return {};
    const QString beside = LinkFileIn(executableFolder);
    if (!IsInstalledProgramFolder(executableFolder) && QFileInfo::exists(beside))
        return beside;
    return {};
}

bool MakeLinkFileFolder(const QString &fileName, QString *error)
{
    const QString folder = QFileInfo(fileName).absolutePath();
    // QDir::mkpath cannot say why it failed; the user needs to know.
    std::error_code ec;
    std::filesystem::create_directories(QFile::encodeName(folder).toStdString(), ec);
    if (!ec)
        return true;
    *error = QCoreApplication::translate("LinkStore",
                                         "Could not create the links file \"%1\": cannot make the folder \"%2\": %3.")
                 .arg(QDir::toNativeSeparators(fileName), QDir::toNativeSeparators(folder),
                      QString::fromLocal8Bit(ec.message().c_str()));
    return false;
}
