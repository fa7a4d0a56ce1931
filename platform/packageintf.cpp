#include "packageintf.h"

#include <QHash>

namespace {

// How many leading units of each initialised package have started.
QHash<const TPackageInfoTable *, int> &startedUnits()
{
    static QHash<const TPackageInfoTable *, int> started;
    return started;
}

void finalizeUnits(const TPackageInfoTable *table, int count)
{
    for (int i = count - 1; i >= 0; --i) {
        if (table->Units[i].Final)
            table->Units[i].Final();
    }
}

} // namespace

void InitializePackage(const TPackageInfoTable *table)
{
    auto &started = startedUnits();
    if (started.contains(table))
        return;
    int count = 0;
    try {
        for (; count < table->UnitCount; ++count) {
            if (table->Units[count].Init)
                table->Units[count].Init();
        }
    } catch (...) {
        finalizeUnits(table, count);
        throw;
    }
    started.insert(table, count);
}

void FinalizePackage(const TPackageInfoTable *table)
{
    const int count = startedUnits().take(table);
    finalizeUnits(table, count);
}
