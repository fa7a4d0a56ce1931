#pragma once

#include <QString>

// Full path of the links file: the running application's folder (with its
// trailing separator) plus "VdTolvane.dat". Set by LinkDialogInitialization(),
// emptied by LinkDialogFinalization(); nothing else in the product changes it.
// Tests point it at a folder of their own.
extern QString LinkFileName;
