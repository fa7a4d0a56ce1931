#pragma once

#include "linkopener.h"

#include <QString>

class QWidget;

// Runs the links dialog once, modally, over the links file `linkFileName`
// (LinkFileName for the program's own), owned by `parent`, over which it
// centres; Jump opens the chosen link with the desktop's opener. Errors are
// shown to the user; nothing is thrown.
void DisplayLinkDialog(const QString &linkFileName, QWidget *parent);

// The same, but when the links file cannot be created or read it shows
// nothing and returns false with the reason: the caller decides how to tell
// (a command line exits with it, an editor shows it over its window).
// Jump opens links with openers `openerMaker` makes (none: the desktop's).
bool RunLinkDialog(const QString &linkFileName, QWidget *parent, QString *error,
                   const LinkOpenerMaker &openerMaker = {});

// Set up and tear down this unit: the program's links file, LinkFileName
// (see LinkStore::forProgram()), the form's resources and the translation of
// the dialog's own texts (linktranslation.h). A program shows the form only
// between the two.
void LinkDialogInitialization();
void LinkDialogFinalization();
