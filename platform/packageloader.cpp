#include "packageloader.h"

#include "elfcheck.h"
#include "expertregistry.h"
#include "packageintf.h"

#include <QFileInfo>
#include <QLibrary>
#include <QPluginLoader>

#include <algorithm>
#include <exception>

namespace {

using GetPackageInfoTableProc = const TPackageInfoTable *(*)();
using PackageProc = void (*)();

QString describe(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("an unknown exception");
    }
}

// Packages are known by their real path, so that two names of one file are
// one package.
QString packageKey(const QString &fileName)
{
    const QFileInfo info(fileName);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

// The refusal reason, or an empty string when the host can run the package.
QString checkTable(const TPackageInfoTable *table)
{
    if (!table)
        return QStringLiteral("it has no package information");
    if (table->TableVersion != PackageInfoTableVersion)
        return QStringLiteral("its package information has layout %1; this host reads layout %2")
            .arg(table->TableVersion)
            .arg(PackageInfoTableVersion);
    if (!(table->Flags & pfDesignOnly))
        return QStringLiteral("it is not a design-time package; only design-time packages can be installed");
    const QString runtime = QString::fromUtf8(table->RequiredRuntime ? table->RequiredRuntime : "");
    if (runtime != QLatin1String(HostRuntimeName))
        return QStringLiteral("it requires the runtime \"%1\", which this host does not have (it has \"%2\")")
            .arg(runtime, QLatin1String(HostRuntimeName));
    if (table->UnitCount < 0 || (table->UnitCount > 0 && !table->Units))
        return QStringLiteral("its unit table is damaged");
    for (int i = 0; i < table->UnitCount; ++i) {
        if (!table->Units[i].Name)
            return QStringLiteral("unit %1 of its unit table has no name").arg(i);
    }
    return {};
}

} // namespace

bool ReadPackageMetadata(const QString &fileName, PackageInfo *info, QString *error)
{
    const QPluginLoader reader(fileName);
    const QJsonObject data = reader.metaData().value(QLatin1String("MetaData")).toObject();
    if (data.isEmpty()) {
        *error = QStringLiteral("%1: it has no package description").arg(fileName);
        return false;
    }
    info->description = data.value(QLatin1String("Description")).toString();
    info->versionInfo = data.value(QLatin1String("VersionInfo")).toObject();
    info->version = info->versionInfo.value(QLatin1String("FileVersion")).toString();
    return true;
}

struct PackageLoader::Package
{
    PackageInfo info;
    QLibrary library;
    const TPackageInfoTable *table = nullptr;
    PackageProc finalize = nullptr;
};

PackageLoader::PackageLoader() = default;

PackageLoader::~PackageLoader()
{
    unloadAll();
}

bool PackageLoader::load(const QString &fileName, QString *error, QStringList *notes)
{
    const auto fail = [&](const QString &reason) {
        *error = QStringLiteral("%1: %2").arg(fileName, reason);
        return false;
    };

    const QFileInfo file(fileName);
    if (!file.exists())
        return fail(QStringLiteral("no such file"));
    if (!file.isFile())
        return fail(QStringLiteral("not a file"));
    const QString key = packageKey(fileName);
    for (const auto &loaded : m_packages) {
        if (loaded->info.fileName == key)
            return fail(QStringLiteral("this package is already loaded"));
    }
    // The dynamic loader trusts the file: a truncated one kills the host.
    bool isElf = false;
    QString damage;
    if (!CheckElfFile(key, &isElf, &damage))
        return fail(isElf ? QStringLiteral("damaged package: %1").arg(damage) : damage);

    auto package = std::make_unique<Package>();
    package->info.fileName = key;
    QString ignored;
    // A package without a description still loads; it is shown without one.
    ReadPackageMetadata(key, &package->info, &ignored);

    QLibrary &library = package->library;
    library.setFileName(key);
    if (!library.load())
        return fail(QStringLiteral("not a loadable library (%1)").arg(library.errorString()));

    const auto getTable = reinterpret_cast<GetPackageInfoTableProc>(library.resolve("GetPackageInfoTable"));
    const auto initialize = reinterpret_cast<PackageProc>(library.resolve("Initialize"));
    package->finalize = reinterpret_cast<PackageProc>(library.resolve("Finalize"));
    QStringList missing;
    if (!getTable)
        missing.append(QStringLiteral("GetPackageInfoTable"));
    if (!initialize)
        missing.append(QStringLiteral("Initialize"));
    if (!package->finalize)
        missing.append(QStringLiteral("Finalize"));
    if (!missing.isEmpty()) {
        library.unload();
        return fail(QStringLiteral("not a package: it does not export %1").arg(missing.join(QLatin1String(", "))));
    }

    package->table = getTable();
    const QString refusal = checkTable(package->table);
    if (!refusal.isEmpty()) {
        library.unload();
        return fail(refusal);
    }
    const TPackageInfoTable &table = *package->table;
    package->info.designOnly = true;
    package->info.requiredRuntime = QString::fromUtf8(table.RequiredRuntime);
    for (int i = 0; i < table.UnitCount; ++i)
        package->info.units.append(QString::fromUtf8(table.Units[i].Name));

    try {
        initialize();
    } catch (...) {
        const QString reason = describe(std::current_exception());
        library.unload();
        return fail(QStringLiteral("its initialisation failed: %1").arg(reason));
    }

    ExpertRegistry::beginRegistration(key);
    int unit = 0;
    try {
        for (; unit < table.UnitCount; ++unit) {
            if (table.Units[unit].Register)
                table.Units[unit].Register();
        }
    } catch (...) {
        // Read before unloading: the table lives in the package.
        const QString reason = QStringLiteral("Register of unit %1 failed: %2")
                                   .arg(package->info.units.at(unit), describe(std::current_exception()));
        ExpertRegistry::endRegistration();
        m_packages.push_back(std::move(package));
        QString ignoredUnload;
        unload(std::prev(m_packages.end()), &ignoredUnload);
        return fail(reason);
    }
    const QStringList refused = ExpertRegistry::endRegistration();
    if (notes) {
        for (const QString &reason : refused)
            notes->append(QStringLiteral("%1: %2").arg(fileName, reason));
    }
    m_packages.push_back(std::move(package));
    return true;
}

bool PackageLoader::unload(const QString &fileName, QString *error)
{
    const QString key = packageKey(fileName);
    const auto it = std::find_if(m_packages.begin(), m_packages.end(),
                                 [&](const auto &p) { return p->info.fileName == key; });
    if (it == m_packages.end()) {
        *error = QStringLiteral("%1: this package is not loaded").arg(fileName);
        return false;
    }
    return unload(it, error);
}

bool PackageLoader::unload(std::vector<std::unique_ptr<Package>>::iterator it, QString *error)
{
    std::unique_ptr<Package> package = std::move(*it);
    m_packages.erase(it);
    const QString &name = package->info.fileName;

    // Its experts go first: nothing may call into the package once it is
    // finalised.
    const QStringList stillHeld = ExpertRegistry::releasePackage(name);
    if (!stillHeld.isEmpty()) {
        // Closing the library now would leave objects whose code is gone.
        // A QLibrary that is not unloaded stays in memory.
        *error = QStringLiteral("%1: not unloaded, since its experts %2 are still in use")
                     .arg(name, stillHeld.join(QLatin1String(", ")));
        return false;
    }

    QString finalizeFailure;
    try {
        package->finalize();
    } catch (...) {
        finalizeFailure = describe(std::current_exception());
    }
    if (!package->library.unload()) {
        *error = QStringLiteral("%1: the library could not be closed (%2)").arg(name, package->library.errorString());
        return false;
    }
    if (!finalizeFailure.isEmpty()) {
        *error = QStringLiteral("%1: its finalisation failed: %2").arg(name, finalizeFailure);
        return false;
    }
    return true;
}

void PackageLoader::unloadAll()
{
    while (!m_packages.empty()) {
        QString ignored;
        unload(std::prev(m_packages.end()), &ignored);
    }
}

QList<PackageInfo> PackageLoader::packages() const
{
    QList<PackageInfo> result;
    for (const auto &package : m_packages)
        result.append(package->info);
    return result;
}
