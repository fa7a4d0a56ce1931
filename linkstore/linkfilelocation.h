#pragma once

#include <QString>

// Where the links file lives. Beside the program when it can be kept there:
// a build tree or a portable copy. An installed program's folder is not the
// user's to write, so then the user's data folder holds it, and an editor
// plugin always uses that one, so that the host and the editors share it.

// "VdTolvane.dat" in the folder, with a separator between.
QString LinkFileIn(const QString &folder);

// $XDG_DATA_HOME/tolvane/VdTolvane.dat (~/.local/share/tolvane/ by default).
QString UserLinkFileName();

// The file beside the executable when the folder is writable, or the file
// exists there and is writable; the user's file otherwise.
QString ChooseLinkFileName(const QString &executableFolder);

// Both create a missing links file and leave an existing one alone. On
// failure they return false with a message that says "create", names the
// file and gives the reason.
//
// A file in a folder that must exist, with the default links.
bool CreateLinkFile(const QString &fileName, QString *error);
// The user's file: makes the user's data folder, and starts the file as a
// copy of teamFileName when that is readable (an administrator's list beside
// the executable), with the default links otherwise.
bool CreateUserLinkFile(const QString &teamFileName, QString *error);
