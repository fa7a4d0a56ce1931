#pragma once

#include <QString>
#include <QStringList>

// A package built for the tests, by target name.
QString TestPackage(const char *name);

// The lines of a text file; none when it does not exist.
QStringList ReadLines(const QString &fileName);

// Whether the file is mapped into this process, i.e. a library still loaded.
bool IsMapped(const QString &fileName);
