#pragma once

#include <QString>

// Full path of the links file, chosen by LinkDialogInitialization() (see
// linkfilelocation.h), emptied by LinkDialogFinalization(); an editor plugin
// points it at the user's file. Tests point it at a folder of their own.
extern QString LinkFileName;
