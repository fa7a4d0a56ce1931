#pragma once

#include "linktext.h"

#include <QString>

#include <functional>
#include <string_view>

// Reads the links file front to back in pieces, never holding it whole, and
// hands every entry to `visit` as LinkStore::load() would list it, the same
// rows and values, with the encoding to read them in: a terminal command
// lists or searches a million links in about the time it takes to read them.
// The file's encoding is found at its first byte outside ASCII; the rows
// before, plain ASCII, read the same either way and are given as UTF-8. It only reads: a file the
// store would create or repair (missing, or not starting with the anchor
// line) is left to LinkStore::load(), as NeedsLoad, before any entry is
// visited.
enum class LinkScanOutcome { Scanned, NeedsLoad, Failed };

using LinkVisitor = std::function<void(qsizetype row, std::string_view description, std::string_view url,
                                       LinkEncoding encoding)>;

// On Failed, *error names the file and the reason, as load() would.
// `chunkSize` is how much is read at a time.
LinkScanOutcome ScanLinks(const QString &fileName, const LinkVisitor &visit, QString *error,
                          qsizetype chunkSize = 128 * 1024);
