#pragma once

#include <QLocale>
#include <QString>

// The dialog's own texts (its messages, context menu and filter bar) in the
// user's language, when `folder` holds a translation of them for `locale`:
// tolvane_<language>.qm, made with lrelease from a copy of
// translations/tolvane.ts. The original dialog's texts are never
// translated. False when there is none; the texts then stay English.
bool InstallLinkTranslation(const QString &folder, const QLocale &locale);
// Takes it out again, before the code that installed it is unloaded.
void RemoveLinkTranslation();

// Where an installed program keeps its translations: share/tolvane/
// translations beside the executable's bin folder.
QString LinkTranslationFolder();
