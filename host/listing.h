#pragma once

#include <QList>
#include <QString>

struct PackageInfo;
class TIExpert;

// Plain-text reports for the command line, one field per line.
QString ListPackages(const QList<PackageInfo> &packages);
QString ListExperts(const QList<TIExpert *> &experts);

// "0 (menu command)", "1 (enabled)" and the like.
QString DescribeStyle(int style);
QString DescribeState(unsigned state);
