#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// The files the store makes beside the links file under names of its own,
// "VdTolvane.dat" + an infix + RandomNameLength letters or digits: a save's
// temporary file, a lock file before it takes the lock's name. Such a name
// tells what a killed process left from anyone else's files.
inline constexpr int RandomNameLength = 6;

// RandomNameLength letters or digits, for a new name.
QByteArray RandomNameLetters();

// What killed processes may have left beside `target`: names of our own
// under `infix`, and the names `exactNames` as they stand. Only regular
// files of this user, never a link, never another's; paths as the system
// calls take them.
std::vector<QByteArray> OwnFilesBeside(const QString &target, const QString &infix,
                                       const QStringList &exactNames = {});
