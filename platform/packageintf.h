#pragma once

#include "hostrt_global.h"

// The frame of a package: a shared library that exports three C functions,
//
//   extern "C" const TPackageInfoTable *GetPackageInfoTable();
//   extern "C" void Initialize();   // calls InitializePackage(table)
//   extern "C" void Finalize();     // calls FinalizePackage(table)
//
// and describes its units in a static TPackageInfoTable. A unit is a piece of
// the package with its own start-up and shut-down; each unit entry points at
// plain functions of that unit (any of them may be null). The loader
// (packageloader.h) reads the table, refuses packages it cannot host, calls
// Initialize(), then every unit's Register in table order; unloading releases
// the package's experts, calls Finalize() and closes the library.
//
// The description and version block are read without loading the library, from
// Qt plug-in metadata (Q_PLUGIN_METADATA) with the keys "Description" and
// "VersionInfo".

// Layout of the structures below; a package built for another one is refused.
inline constexpr int PackageInfoTableVersion = 1;

// Name of this runtime, as a package's RequiredRuntime must give it.
inline constexpr char HostRuntimeName[] = "hostrt";

using TUnitProc = void (*)();

struct TUnitEntry
{
    const char *Name;
    TUnitProc Init;
    TUnitProc Final;
    TUnitProc Register;
};

enum TPackageFlag : unsigned {
    // Installed into the host only; the only kind the host loads.
    pfDesignOnly = 0x1,
};

struct TPackageInfoTable
{
    int TableVersion;
    unsigned Flags;
    const char *RequiredRuntime;
    int UnitCount;
    // In initialisation order.
    const TUnitEntry *Units;
};

// Runs each unit's Init once, in table order. When one throws, the units
// already started are finalised in reverse order and the exception goes on.
HOSTRT_EXPORT void InitializePackage(const TPackageInfoTable *table);
// Runs Final of every started unit, in reverse order.
HOSTRT_EXPORT void FinalizePackage(const TPackageInfoTable *table);
