#include "linkfilelocation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <filesystem>
#include <system_error>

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
