// The package: its unit table, its three exports and its embedded description.

#include "exp_reg.h"
#include "linkdialog.h"
#include "packageintf.h"

#include <QObject>

#include <iterator>

namespace {

constexpr TUnitEntry Units[] = {
    {"LinkDialog", LinkDialogInitialization, LinkDialogFinalization, nullptr},
    {"linkexpert", nullptr, nullptr, nullptr},
    {"exp_reg", nullptr, nullptr, exp_reg::Register},
};

constexpr TPackageInfoTable InfoTable = {
    PackageInfoTableVersion, pfDesignOnly, HostRuntimeName, int(std::size(Units)), Units,
};

// Carries the description and version block, which the host reads from the
// file without loading it. The host never creates this object.
class VdLinksExpert : public QObject
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.tolvane.Package" FILE "VdLinksExpert.json")
};

} // namespace

extern "C" Q_DECL_EXPORT const TPackageInfoTable *GetPackageInfoTable()
{
    return &InfoTable;
}

extern "C" Q_DECL_EXPORT void Initialize()
{
    InitializePackage(&InfoTable);
}

extern "C" Q_DECL_EXPORT void Finalize()
{
    FinalizePackage(&InfoTable);
}

#include "vdlinksexpert.moc"
