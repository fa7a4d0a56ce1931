#pragma once

#include "hostrt_global.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class TIExpert;

// Every expert the host holds, in registration order, each with the package
// that registered it. The registry owns one reference to each.
namespace ExpertRegistry {

HOSTRT_EXPORT QList<TIExpert *> experts();
HOSTRT_EXPORT TIExpert *find(const QByteArray &id);
// The package file that registered the expert; empty for the host's own.
HOSTRT_EXPORT QString packageOf(const TIExpert *expert);

// The loader brackets a package's Register calls with these, so that each
// expert is attributed to its package. endRegistration() returns why experts
// were refused in between.
HOSTRT_EXPORT void beginRegistration(const QString &package);
HOSTRT_EXPORT QStringList endRegistration();

// Drops the registry's reference to each expert of the package, newest first.
// Returns the IDs of those that someone else still holds.
HOSTRT_EXPORT QStringList releasePackage(const QString &package);

} // namespace ExpertRegistry
