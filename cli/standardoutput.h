#pragma once

#include <string_view>

// Everything the command prints on stdout goes through here, so that a
// failed write is never lost: a full disk or an I/O error ends the command
// with status 2 and the reason, while a reader that closed the pipe (`tolvane
// list | head -1`) took what it wanted and ends nothing but the output.

// Writes all of `bytes`, or nothing more once a write has failed.
void WriteStandardOutput(std::string_view bytes);

// The status to exit with: `status`, or, when a write to stdout failed for
// any reason but a closed pipe, 2 after saying why on stderr.
int StandardOutputStatus(int status);
