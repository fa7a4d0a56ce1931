#pragma once

#include "linkfile.h"

class AtomicLineWriter;

// Writes every entry as "description|URL", the byte-order mark first if any:
// a line read without "|" gains one in front.
void WriteLinkEntries(AtomicLineWriter *writer, const LinkEntries &entries);
// Writes the lines as they were read, the anchor line the file lacked on
// top: a repair changes nothing else.
void WriteRepairedLines(AtomicLineWriter *writer, const LinkEntries &entries);
