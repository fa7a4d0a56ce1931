#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <string_view>
#include <vector>

// The browsers' bookmark file: the HTML that Firefox, Chromium and Edge
// export and import (`<DL><p>` lists, `<DT><H3>` folders, `<DT><A HREF>`
// links).

struct Bookmark
{
    QStringList folders; // outermost first
    QString title;       // as the browser shows it: entities decoded, untrimmed
    QString url;         // the HREF as written, entities decoded
};

// The links of an export, in file order, each with the folders it sits in.
// Parsed by libxml2's HTML parser, which takes whatever browsers and hand
// edits leave unclosed. Parsers nest a folder's list differently (inside
// its `<DT>`, inside a `<DD>` note, or beside it), so a folder holds what the
// first `<DL>` after its `<H3>` holds, wherever that lands. A file that is
// UTF-8 throughout is read as UTF-8; any other as its META charset says,
// Latin-1 without one.
std::vector<Bookmark> ParseBookmarkHtml(std::string_view html);

// Reads and parses a bookmark file, refusing what is not a regular file as
// the links file's reader does. False with a message naming the file and the
// reason.
bool ReadBookmarkFile(const QString &fileName, std::vector<Bookmark> *bookmarks, QString *error);
