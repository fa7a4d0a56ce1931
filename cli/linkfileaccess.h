#pragma once

#include "linkedit.h"
#include "linkedits.h"
#include "linkfile.h"
#include "linkscan.h"
#include "linkstore.h"

#include <QString>

#include <vector>

// The command's one way to the links file: reading it, and saving a
// command's edits as one change through the store (its lock, its check that
// nobody else wrote the file since, its atomic save, the file's encoding).
class LinkFileAccess
{
public:
    explicit LinkFileAccess(const QString &fileName);

    const QString &fileName() const { return m_store.fileName(); }

    // Reads the whole list and writes nothing: the rows are the dialog's, the
    // anchor on top, and a missing file gives what it would be created with
    // (the user's file the team list, when there is one; any other the
    // default links). The first commit() writes the file so. False with a
    // message naming the file and the reason.
    bool load(LinkEntries *entries, QString *error);

    // Hands every entry to `visit` in order, as load() lists them, reading
    // the file in pieces.
    bool scan(const LinkVisitor &visit, QString *error);

    enum class Saved { Yes, NotApplied, Failed };
    // Applies the edits in order and saves them in one save, making the
    // user's data folder first when it is missing. *entries is the
    // list load() gave; when another writer changed the file since, the
    // edits go onto what it holds now, found by their bytes. Afterwards
    // *entries is what the file holds and *place where the last edit landed.
    // NotApplied: an entry an edit names is gone, nothing was saved and
    // *error says which. Failed: nothing was saved, *error names the file
    // and the reason.
    Saved commit(const LinkChange &change, LinkEntries *entries, QString *error, LinkEditPlace *place = nullptr);

    // Why the last save may not last (its folder could not be synced), or empty.
    const QString &warning() const { return m_warning; }

private:
    LinkStore m_store;
    QString m_warning;
};
