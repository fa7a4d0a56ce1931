#pragma once

// Runs the links dialog once, modally, and opens the link the user jumped to
// with the desktop's default handler. Errors are shown to the user; nothing
// is thrown.
void DisplayLinkDialog();

// Set up and tear down this unit: the links file's path and the form's
// resources. A program shows the form only between the two.
void LinkDialogInitialization();
void LinkDialogFinalization();
