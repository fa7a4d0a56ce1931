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
    <message>
        <source>the HTML parser could not be started</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the HTML parser stopped at line %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it is more than the %1 MiB a bookmark file may have</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not read the bookmarks from %1: %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>its URL holds a character the file did not give whole (shown as &quot;�&quot;)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it ends inside a tag, as a file cut short does</source>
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
        <source>Import bookmarks...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export bookmarks...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Merge conflict copies</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Only dead or moved links</source>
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
Ctrl+D: show only the links &quot;tolvane check&quot; found dead or moved, or all again
Up, Down, PageUp, PageDown, Home, End: move in the list
Menu, Shift+F10, right click: the context menu
F1: these keys</source>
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
    <name>LinkConflicts</name>
    <message>
        <source>1 conflict copy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 conflict copies</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A sync tool left copies of the links file beside it. &quot;Merge conflict copies&quot; in the context menu adds their links to the list.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Merge conflict copies</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Conflict copies merged: %1. Links added: %2.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LinkEdits</name>
    <message>
        <source>The link %1 no longer exists in the links file; another program changed or removed it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A description cannot hold &quot;|&quot; or a line break, nor a URL a line break.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The link %1 cannot move further that way.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unknown kind of edit.</source>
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
    <message>
        <source>No link found dead or moved by &quot;tolvane check&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dead or moved links only</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Filter: %1 (no dead or moved link contains it)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Filter: %1, dead or moved links only</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LinkFindings</name>
    <message numerus="yes">
        <source>%n damaged records left out</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>Could not keep the findings of the check in &quot;%1&quot;: %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dead link: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Moved to %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Checked %1 by &quot;tolvane check&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>dead link</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>moved link</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it is larger than any this program writes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>there is none</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it is not a file of findings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it is for another links file</source>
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
    <name>LinkMerge</name>
    <message>
        <source>The link %1 cannot be merged. %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> Nor can %1 more links.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 added</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 removed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 edited</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 moved</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing to merge: the links are up to date.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Merged.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Merged: %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> 1 link was edited differently on both sides: both versions are kept.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> %1 links were edited differently on both sides: both versions of each are kept.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>there is no such file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not read the links file &quot;%1&quot;: %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not merge &quot;%1&quot; into &quot;%2&quot;. %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not merge &quot;%1&quot;: its line %2 is no link the list could hold. %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not merge &quot;%1&quot;: a line of it is no link the list could hold. %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;%1&quot; is kept until its links are safely saved.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;%1&quot; was replaced while it was merged, and is kept.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;%1&quot; is merged but could not be removed: %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not merge &quot;%1&quot;. %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not merge &quot;%1&quot;: merging it would take links out of the list.</source>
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
    <name>LinkStore</name>
    <message>
        <source>Could not save the links file &quot;%1&quot;: %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>its folder &quot;%1&quot; is read-only (%2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the file system of its folder &quot;%1&quot; is mounted read-only</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>its folder &quot;%1&quot; does not exist</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it is a folder, not a file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it is not a regular file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the file is read-only (mode %1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no free name for a temporary file beside it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>nothing could be written</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>could not keep its owner and group (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>could not keep its group (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>could not keep its mode (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>unknown error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The links file &quot;%1&quot; was saved, but its folder &quot;%2&quot; could not be synced (%3): the change may not survive a system crash.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not create the links file &quot;%1&quot;: cannot make the folder &quot;%2&quot;: %3.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>could not create the lock file &quot;%1&quot; (%2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>its lock file &quot;%1&quot; names no program: another program may still be making it, or was killed while making it (remove the file if no program is saving links)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>another program is still writing it (it holds &quot;%1&quot;)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not read the links file &quot;%1&quot;: %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it would be %1 MiB, more than the %2 MiB a links file may have, and could not be read again</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it vanished right after it was made</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The character &quot;%1&quot; (U+%2) cannot be written to this links file: the file is in Windows-1252, which has no such character.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it is a pipe (FIFO), not a regular file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it is a device, not a regular file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it is a socket, not a regular file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it is %1 MiB, more than the %2 MiB a links file may have</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it is a symbolic link to a file that does not exist</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it kept changing while it was read (another program is writing it)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it is a symbolic link, not a copy of the file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it belongs to another user</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it has other names (hard links), so it is no plain copy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>another program kept changing it while it was saved (it does not take the lock)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>another program changed it while it was saved</source>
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
    <message>
        <source>A link needs a URL: an empty one cannot be opened.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A URL cannot contain the control character %1: no web address or file name holds one.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A description cannot contain the control character %1: the list shows text only.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing moves above the first link: it stays on top.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 of %2 characters is too long: the most a link holds is %3.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 cannot contain %2, half of a character without its other half.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A URL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A description</source>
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
