#include "linkfilelocation.h"

#include "linkfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <filesystem>
#include <system_error>

namespace {

QString createError(const QString &fileName, const QString &reason)
{
    return QStringLiteral("Could not create the links file \"%1\": %2.")
        .arg(QDir::toNativeSeparators(fileName), reason);
}

QByteArray defaultContent()
{
    QByteArray bytes;
    for (const DefaultLink &link : DefaultLinks) {
        bytes.append(link.description.data(), qsizetype(link.description.size()));
        bytes.append('|');
        bytes.append(link.url.data(), qsizetype(link.url.size()));
        bytes.append("\r\n");
    }
    return bytes;
}

bool makeFolder(const QString &folder, QString *reason)
{
    // QDir::mkpath cannot say why it failed; the user needs to know.
    std::error_code ec;
    std::filesystem::create_directories(QFile::encodeName(folder).toStdString(), ec);
    if (ec) {
        *reason = QStringLiteral("cannot make the folder \"%1\": %2")
                      .arg(QDir::toNativeSeparators(folder), QString::fromLocal8Bit(ec.message().c_str()));
        return false;
    }
    return true;
}

bool readTeamFile(const QString &teamFileName, QByteArray *bytes)
{
    QFile team(teamFileName);
    if (teamFileName.isEmpty() || !team.open(QIODevice::ReadOnly))
        return false;
    *bytes = team.readAll();
    return team.error() == QFileDevice::NoError;
}

bool writeNewFile(const QString &fileName, const QByteArray &content, QString *error)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit()) {
        const QString reason = file.errorString();
        *error = createError(fileName, reason.isEmpty() ? QStringLiteral("unknown error") : reason);
        return false;
    }
    return true;
}

} // namespace

QString LinkFileIn(const QString &folder)
{
    return QDir::toNativeSeparators(folder + QLatin1Char('/')) + QStringLiteral("VdTolvane.dat");
}

QString UserLinkFileName()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return LinkFileIn(data + QStringLiteral("/tolvane"));
}

QString ChooseLinkFileName(const QString &executableFolder)
{
    const QString beside = LinkFileIn(executableFolder);
    const QFileInfo file(beside);
    if (file.exists() ? file.isWritable() : QFileInfo(executableFolder).isWritable())
        return beside;
    return UserLinkFileName();
}

bool CreateLinkFile(const QString &fileName, QString *error)
{
    return QFileInfo::exists(fileName) || writeNewFile(fileName, defaultContent(), error);
}

bool CreateUserLinkFile(const QString &teamFileName, QString *error)
{
    const QString fileName = UserLinkFileName();
    if (QFileInfo::exists(fileName))
        return true;
    QString reason;
    if (!makeFolder(QFileInfo(fileName).absolutePath(), &reason)) {
        *error = createError(fileName, reason);
        return false;
    }
    QByteArray content;
    if (!readTeamFile(teamFileName, &content))
        content = defaultContent();
    return writeNewFile(fileName, content, error);
}
