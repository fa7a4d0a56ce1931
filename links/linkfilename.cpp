#include "linkfilename.h"

QString LinkFileName = QStringLiteral("VdTolvane.dat");
