<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1">
<context>
    <name>BookmarkFile</name>
    <message>
        <source>Could not write the bookmark file &quot;%1&quot;: %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The bookmark file &quot;%1&quot; was written, but its folder &quot;%2&quot; could not be synced (%3): it may not survive a system crash.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>there is no such file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not read the bookmark file &quot;%1&quot;: %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it has no URL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not an http, https, ftp or file link</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>already in the list as entry %1, &quot;%2&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>already earlier in the bookmark file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Added %1, duplicates %2, skipped %3.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LinkActions</name>
    <message>
        <source>Jump</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open and keep the dialog open</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy URL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Edit description</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Edit URL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Move up</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Move down</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Insert</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Undo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Redo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Filter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Paste link</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keys</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter, double-click: open the selected link and close the dialog (Jump)
Shift+Enter, middle click: open the selected link, keep the dialog open
Escape: clear the filter, else close the dialog
Insert: add a link below the selected one
Ctrl+V: add the link on the clipboard below the selected one
Delete: delete the selected link, after asking
F2, F3: edit the selected link&apos;s description, its URL
Alt+Up, Alt+Down: move the selected link
Ctrl+Z: undo; Ctrl+Shift+Z, Ctrl+Y: redo
Ctrl+C: copy the selected link&apos;s URL
Typing, Backspace, Ctrl+F: show only the links that contain the text
Up, Down, PageUp, PageDown, Home, End: move in the list
Menu, Shift+F10, right click: the context menu
F1: these keys</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import bookmarks...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export bookmarks...</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LinkBookmarks</name>
    <message>
        <source>Bookmark files (*.html *.htm);;All files (*)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import bookmarks</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;%1&quot; holds no bookmarks.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export bookmarks</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 links written to &quot;%2&quot;.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LinkFilterBar</name>
    <message>
        <source>Filter: type to show only the links that contain it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Filter: %1 (no link contains it)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Filter: %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LinkForm</name>
    <message>
        <source>Portrait of the author</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Double-click for a message from the author</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Links</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LinkOpener</name>
    <message>
        <source>&quot;%1&quot; could not be opened: the desktop&apos;s program for opening links, xdg-open, is not installed (package xdg-utils).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;%1&quot; could not be opened: no program on this computer is set up to open such links, or the one that is failed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The desktop said: %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LinkPrompts</name>
    <message>
        <source>&quot;%1&quot; is already in the list as &quot;%2&quot;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Go to existing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add anyway</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LinkValues</name>
    <message>
        <source>a link must not start with &quot;-&quot;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it is not a web address or a file that can be opened.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>javascript: and data: links are not opened from this list, as they run a script or carry a page of their own.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A URL cannot contain a line break: the links file holds one link per line.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;%1&quot; cannot be added: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A description cannot contain a line break: the links file holds one link per line.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A description cannot contain &quot;|&quot;: the links file uses it to separate the description from the URL.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The first link cannot be edited, just as it cannot be deleted: it is put back at the top of the list whenever the list is read.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The first link cannot be deleted: it is put back at the top of the list whenever the list is read.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This link has no URL.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;%1&quot; was not opened: %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TLinkForm</name>
    <message>
        <source>Read-only</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The clipboard holds no link to add. Copy a web address first, then press Ctrl+V.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tolvane keys</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
