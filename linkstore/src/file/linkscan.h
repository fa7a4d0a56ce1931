#pragma once

#include "linktext.h"

#include <QString>

#include <functional>
#include <string_view>

// Reads the links file front to back in pieces, never holding it whole, and
// hands every entry to `visit` as LinkStore::loadForReading() would list it,
// the same rows and values, with the encoding to read them in: a terminal
// command lists or searches a million links in about the time it takes to
// read them. The file's encoding is found at its first byte outside ASCII;
// the rows before, plain ASCII, read the same either way and are given as
// UTF-8. It only reads: a file whose first line is not the anchor gets the
// anchor as row 0 here, as the store puts it on top in memory. A missing
// file is Missing, before any entry is visited: the store knows what it would
// start as.
enum class LinkScanOutcome { Scanned, Missing, Failed };

using LinkVisitor = std::function<void(qsizetype row, std::string_view description, std::string_view url,
                                       LinkEncoding encoding)>;

// On Failed, *error names the file and the reason, as load() would.
// `chunkSize` is how much is read at a time.
LinkScanOutcome ScanLinks(const QString &fileName, const LinkVisitor &visit, QString *error,
                          qsizetype chunkSize = 128 * 1024);
