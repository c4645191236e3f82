<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>MTEXT</name>
    <message>
        <source>File already exists.</source>
        <translation>Datei %s existiert bereits.</translation>
    </message>
    <message>
        <source>Property not set</source>
        <translation>Eigenschaft %d nicht gesetzt</translation>
    </message>
    <message>
        <source>UDW: Wrong Password.</source>
        <translation>UDW: Falsches Passwort.</translation>
    </message>
</context>
</TS>
