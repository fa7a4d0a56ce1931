/*
 * Loads design-time packages from shared libraries and unloads them again, keeping each loaded one
 * in m_packages under its real path. load() runs four steps in order and stops at the first that
 * fails: mayOpen() checks the file without loading it, open() loads the library, resolves its
 * exports and checks its information table, initialize() calls Initialize, and registerUnits()
 * calls each unit's Register inside an ExpertRegistry registration. A step that fails after the
 * library was opened closes it again. unload() releases the package's experts before Finalize runs
 * and the library closes.
 */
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

// Turns a caught exception into text by throwing it again: a std::exception gives its what(),
// anything else a fixed phrase, so a package that throws a non-standard type still yields a
// message.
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
    // canonicalFilePath() resolves symbolic links and "." or ".." parts but is empty when the file
    // does not exist; the absolute path is then the key, so a missing file still has a name for
    // the message.
    const QFileInfo info(fileName);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

// The refusal reason, or an empty string when the host can run the package.
QString checkTable(const TPackageInfoTable *table)
{
    if (!table)
        return QStringLiteral("it has no package information");
    // The version is checked first because the fields read below are taken as laid out for
    // PackageInfoTableVersion, so a table of another layout is refused before any of them is read.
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
    // A negative count, or a positive one with no unit array, is refused here so that the loop
    // below, describeTable() and registerUnits() can index Units[0..UnitCount-1]; a count of zero
    // needs no array.
    if (table->UnitCount < 0 || (table->UnitCount > 0 && !table->Units))
        return QStringLiteral("its unit table is damaged");
    for (int i = 0; i < table->UnitCount; ++i) {
        if (!table->Units[i].Name)
            return QStringLiteral("unit %1 of its unit table has no name").arg(i);
    }
    return {};
}

// The dynamic loader trusts the file: a truncated one kills the host. Empty
// when the file is whole, or not ELF at all, which the loader then refuses.
QString elfDamage(const QString &fileName)
{
    bool isElf = false;
    QString damage;
    if (CheckElfFile(fileName, &isElf, &damage))
        return {};
    return isElf ? QStringLiteral("damaged package: %1").arg(damage) : damage;
}

// The three exports of a package's frame, or the reason the library is not
// a package.
QString resolveExports(QLibrary &library, GetPackageInfoTableProc *getTable, PackageProc *initialize,
                       PackageProc *finalize)
{
    *getTable = reinterpret_cast<GetPackageInfoTableProc>(library.resolve("GetPackageInfoTable"));
    *initialize = reinterpret_cast<PackageProc>(library.resolve("Initialize"));
    *finalize = reinterpret_cast<PackageProc>(library.resolve("Finalize"));
    // All three are resolved before any is judged, so the message names every missing export at
    // once, for example "does not export Initialize, Finalize".
    QStringList missing;
    if (!*getTable)
        missing.append(QStringLiteral("GetPackageInfoTable"));
    if (!*initialize)
        missing.append(QStringLiteral("Initialize"));
    if (!*finalize)
        missing.append(QStringLiteral("Finalize"));
    if (missing.isEmpty())
        return {};
    return QStringLiteral("not a package: it does not export %1").arg(missing.join(QLatin1String(", ")));
}

// What the host shows of a table checkTable() accepted.
void describeTable(const TPackageInfoTable &table, PackageInfo *info)
{
    info->designOnly = true;
    info->requiredRuntime = QString::fromUtf8(table.RequiredRuntime);
    for (int i = 0; i < table.UnitCount; ++i)
        info->units.append(QString::fromUtf8(table.Units[i].Name));
}

} // namespace

bool ReadPackageMetadata(const QString &fileName, PackageInfo *info, QString *error)
{
    // QPluginLoader::metaData() reads the JSON embedded in the file without loading the library;
    // the package's own block sits under "MetaData", and an absent value yields an empty object,
    // reported as no description.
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

// One loaded package: table points into the library's memory and initialize and finalize are its
// exports, so all three are usable only while library stays loaded.
struct PackageLoader::Package
{
    PackageInfo info;
    QLibrary library;
    const TPackageInfoTable *table = nullptr;
    PackageProc initialize = nullptr;
    PackageProc finalize = nullptr;
};

PackageLoader::PackageLoader() = default;

PackageLoader::~PackageLoader()
{
    unloadAll();
}

bool PackageLoader::load(const QString &fileName, QString *error, QStringList *notes)
{
    auto package = std::make_unique<Package>();
    package->info.fileName = packageKey(fileName);
    QString reason;
    // Each step runs only after the previous one succeeded, and registerUnits() takes ownership;
    // when an earlier step fails the unique_ptr here still owns the package and destroys it on
    // return.
    if (!mayOpen(fileName, package->info.fileName, &reason) || !open(package.get(), &reason)
        || !initialize(package.get(), &reason) || !registerUnits(std::move(package), fileName, notes, &reason)) {
        *error = QStringLiteral("%1: %2").arg(fileName, reason);
        return false;
    }
    return true;
}

bool PackageLoader::mayOpen(const QString &fileName, const QString &key, QString *reason) const
{
    const QFileInfo file(fileName);
    if (!file.exists())
        *reason = QStringLiteral("no such file");
    else if (!file.isFile())
        *reason = QStringLiteral("not a file");
    else if (std::any_of(m_packages.begin(), m_packages.end(), [&](const auto &p) { return p->info.fileName == key; }))
        *reason = QStringLiteral("this package is already loaded");
    else
        *reason = elfDamage(key);
    return reason->isEmpty();
}

bool PackageLoader::open(Package *package, QString *reason)
{
    QString noDescription;
    // A package without a description still loads; it is shown without one.
    ReadPackageMetadata(package->info.fileName, &package->info, &noDescription);
    QLibrary &library = package->library;
    library.setFileName(package->info.fileName);
    if (!library.load()) {
        *reason = QStringLiteral("not a loadable library (%1)").arg(library.errorString());
        return false;
    }
    GetPackageInfoTableProc getTable = nullptr;
    *reason = resolveExports(library, &getTable, &package->initialize, &package->finalize);
    // getTable() runs code from the package, so it is called only once the library is loaded and
    // all three exports resolved.
    if (reason->isEmpty()) {
        package->table = getTable();
        *reason = checkTable(package->table);
    }
    if (!reason->isEmpty()) {
        library.unload();
        return false;
    }
    describeTable(*package->table, &package->info);
    return true;
}

bool PackageLoader::initialize(Package *package, QString *reason)
{
    try {
        package->initialize();
        return true;
    } catch (...) {
        *reason = QStringLiteral("its initialisation failed: %1").arg(describe(std::current_exception()));
    }
    package->library.unload();
    return false;
}

bool PackageLoader::registerUnits(std::unique_ptr<Package> package, const QString &fileName, QStringList *notes,
                                  QString *reason)
{
    const TPackageInfoTable &table = *package->table;
    ExpertRegistry::beginRegistration(package->info.fileName);
    // unit is declared outside the try so the catch can name the unit whose Register threw; the
    // units before it have already registered, e.g. when unit 2 throws, units 0 and 1 have.
    int unit = 0;
    try {
        for (; unit < table.UnitCount; ++unit) {
            if (table.Units[unit].Register)
                table.Units[unit].Register();
        }
    } catch (...) {
        // Read before unloading: the table lives in the package.
        *reason = QStringLiteral("Register of unit %1 failed: %2")
                      .arg(package->info.units.at(unit), describe(std::current_exception()));
    }
    // endRegistration() runs whether or not a Register threw, so every beginRegistration() is
    // closed; its refusals reach notes only when the load succeeds.
    const QStringList refused = ExpertRegistry::endRegistration();
    // The package joins the list even on failure so that unload() by iterator can release the
    // experts already registered and call Finalize before the library closes.
    m_packages.push_back(std::move(package));
    if (!reason->isEmpty()) {
        QString ignored;
        unload(std::prev(m_packages.end()), &ignored);
        return false;
    }
    if (notes) {
        for (const QString &refusal : refused)
            notes->append(QStringLiteral("%1: %2").arg(fileName, refusal));
    }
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
    // The package leaves the list before anything else, so it is no longer listed even when
    // unloading fails below.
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

    // A throwing Finalize does not stop the library from closing; its message is kept and reported
    // only when closing succeeded, since a close failure is reported first.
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
    // Unloads from the end, newest first, so a package loaded later goes before one loaded
    // earlier; each call erases its entry even when it fails, so the loop ends.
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
