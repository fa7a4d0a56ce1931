#pragma once

#include "hostrt_global.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// What the host shows of a package.
struct PackageInfo
{
    QString fileName;
    // From the metadata, read without running the package.
    QString description;
    QString version;
    QJsonObject versionInfo;
    // From the package's information table.
    bool designOnly = false;
    QString requiredRuntime;
    QStringList units;
};

// Reads the description and version block embedded in a package file.
// False, with the reason, when the file has no readable metadata.
HOSTRT_EXPORT bool ReadPackageMetadata(const QString &fileName, PackageInfo *info, QString *error);

// Loads packages (packageintf.h) and unloads them again. Every failure is
// reported as a message that names the file and says why.
class HOSTRT_EXPORT PackageLoader
{
public:
    PackageLoader();
    // Unloads what is still loaded, newest first.
    ~PackageLoader();
    PackageLoader(const PackageLoader &) = delete;
    PackageLoader &operator=(const PackageLoader &) = delete;

    // Opens the library, checks its information, initialises its units and
    // calls their Register entries. On failure nothing of the package stays
    // loaded. Experts refused during registration (a duplicate ID) do not fail
    // the load; their reasons are appended to *notes.
    bool load(const QString &fileName, QString *error, QStringList *notes = nullptr);

    // Releases the package's experts, finalises its units and closes it.
    bool unload(const QString &fileName, QString *error);
    void unloadAll();

    // In load order.
    QList<PackageInfo> packages() const;

private:
    struct Package;
    // The steps of load(), each giving the reason when it fails. A package
    // that fails after it was opened is closed again.
    bool mayOpen(const QString &fileName, const QString &key, QString *reason) const;
    static bool open(Package *package, QString *reason);
    static bool initialize(Package *package, QString *reason);
    bool registerUnits(std::unique_ptr<Package> package, const QString &fileName, QStringList *notes,
                       QString *reason);
    bool unload(std::vector<std::unique_ptr<Package>>::iterator it, QString *error);

    std::vector<std::unique_ptr<Package>> m_packages;
};
