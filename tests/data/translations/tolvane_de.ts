<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>LinkFilterBar</name>
    <message>
        <source>Filter: %1</source>
        <translation>Filter (de): %1</translation>
    </message>
</context>
<context>
    <name>LinkActions</name>
    <message>
        <source>Copy URL</source>
        <translation>URL kopieren</translation>
    </message>
</context>
<context>
    <name>LinkValues</name>
    <message>
        <source>The first link cannot be deleted: it is put back at the top of the list whenever the list is read.</source>
        <translation>Der erste Link bleibt.</translation>
    </message>
</context>
<context>
    <name>LinkForm</name>
    <message>
        <source>Links</source>
        <translation>Verweise</translation>
    </message>
    <message>
        <source>Jump</source>
        <translation>Springen</translation>
    </message>
    <message>
        <source>Return to IDE</source>
        <translation>Zurück</translation>
    </message>
</context>
<context>
    <name>LinkPrompts</name>
    <message>
        <source>Enter URL</source>
        <translation>URL eingeben</translation>
    </message>
</context>
</TS>
