#pragma once

#include "bookmarkhtml.h"
#include "linkedit.h"
#include "linkfile.h"

#include <QString>

#include <vector>

// What importing a browser's bookmarks into a link list adds and leaves out.
// Links are added at the end in file order. Left out: URLs already in the
// list or earlier in the import (trimmed text, the duplicate check of every
// client), and whatever is no web or file address (bookmarklets, `place:`
// queries, `about:` pages, `data:` URLs) or cannot be written in the file's
// encoding.

enum class BookmarkFolders {
    Dropped,
    // "Toolbar / Qt / Title": the filter then finds links by their folder.
    InDescription,
};

struct ImportedBookmark
{
    QString description;
    QString url;
    QString reason; // why it was left out
};

struct BookmarkImport
{
    std::vector<ImportedBookmark> added;
    std::vector<ImportedBookmark> duplicates;
    std::vector<ImportedBookmark> skipped;

    // The edits that add `added` at the end of `entries`, to save as one.
    std::vector<LinkEdit> edits(const LinkEntries &entries) const;
    // "Added 12, duplicates 3, skipped 4."
    QString summary() const;
};

BookmarkImport PlanBookmarkImport(const LinkEntries &entries, const std::vector<Bookmark> &bookmarks,
                                  BookmarkFolders folders);

// A bookmark's title or folder name as a description: trimmed, and with the
// characters that would split the line shown as others ("|" as "¦", a line
// break as "¶").
QString BookmarkDescription(const QString &title);
