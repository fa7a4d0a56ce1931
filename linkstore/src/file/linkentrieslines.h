#pragma once

#include "linkfile.h"

// The lines behind a list as the file holds them, for the store's own code:
// its reader, writer, edits and merges.
struct LinkEntriesLines
{
    static LinkLines &of(LinkEntries &entries) { return entries.m_lines; }
    static const LinkLines &of(const LinkEntries &entries) { return entries.m_lines; }
};
