#pragma once

#include <QString>

// Where the links file lives. An installed program never writes beside
// itself, root included: its users each keep their file in their data
// folder, which an editor plugin always uses too, so that the host, the
// editors and the terminal share it. A build tree or a portable copy keeps
// its file beside the executable, when it can be saved there.

// "VdTolvane.dat" in the folder, with a separator between.
QString LinkFileIn(const QString &folder);

// $XDG_DATA_HOME/tolvane/VdTolvane.dat (~/.local/share/tolvane/ by default).
QString UserLinkFileName();

// $XDG_STATE_HOME/tolvane (~/.local/state/tolvane by default; a relative
// $XDG_STATE_HOME is ignored, as the XDG base directory rules say): what the
// program remembers between runs that is no document of the user's, such as
// the findings of link checks. Qt 6.4 has no QStandardPaths::StateLocation.
QString UserStateFolder();

// A links file as what it is, whatever name it was given: its canonical
// path, or for a file not there yet, its folder's canonical path and its
// name. What the state kept for a links file is keyed by.
QString LinkFileIdentity(const QString &linkFileName);

// The file in UserStateFolder() that keeps the findings of link checks of
// the links file `linkFileName`: one for each links file, named after
// LinkFileIdentity().
QString LinkFindingsFileFor(const QString &linkFileName);

// Makes `folder` and those above it that are missing, private to the user
// (mode 0700, as the XDG rules ask of the state folder). On failure returns
// false with the reason.
bool MakePrivateFolder(const QString &folder, QString *reason);

// The list an administrator provides for every user:
// tolvane/VdTolvane.dat in the first of the system's configuration folders
// ($XDG_CONFIG_DIRS, /etc/xdg by default) that has one; empty when none does.
QString TeamLinkFileName();

// Whether `executableFolder` is the bin folder of an installed tree: the
// program's private folder is where the install puts it, relative to it.
bool IsInstalledProgramFolder(const QString &executableFolder);

// The links file of the program in `executableFolder`: beside it when it is
// not installed and the file can be saved there the atomic way (the folder
// takes a temporary file and a rename); the user's file otherwise.
QString ChooseLinkFileName(const QString &executableFolder);

// The list a missing `linkFileName` starts as: for the user's file, the
// team list, else a readable file beside a program (none given: none) that
// could not keep its file there. Empty when it starts with the default links.
QString InitialListFileFor(const QString &linkFileName, const QString &executableFolder);

// Makes the folder `fileName` goes in, as the user's data folder may not
// exist yet. On failure returns false with a message that says "create",
// names the file and gives the reason.
bool MakeLinkFileFolder(const QString &fileName, QString *error);
