#pragma once

#include <QString>

// Whether an ELF file is whole enough to hand to the dynamic loader, which
// maps its loadable segments and dies with SIGBUS on any page past the end
// of a truncated file. False, with the reason, when its header or program
// headers are damaged or a loadable segment lies beyond the file's end.
// *isElf tells whether the file is ELF at all; a file that is not is left
// for the loader to refuse.
bool CheckElfFile(const QString &fileName, bool *isElf, QString *reason);
