<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>hpr</name>
    <message>
        <source>Medel</source>
        <translation>Mean</translation>
    </message>
    <message>
        <source>Avvikelse fr stam utan stamhack (mm)</source>
        <translation>Deviation from the reference level (mm)</translation>
    </message>
    <message>
        <source>Medelstam</source>
        <translation>Mean stem (m3sub)</translation>
    </message>
    <message>
        <source>för få observationer för en trendlinje</source>
        <translation>too few observations for a trend line</translation>
    </message>
    <message>
        <source>alla stammar har samma DBH, ingen trendlinje</source>
        <translation>all stems have the same DBH, no trend line</translation>
    </message>
    <message>
        <source>Antal stam</source>
        <translation>Stems</translation>
    </message>
    <message>
        <source>Tall</source>
        <translation>Pine</translation>
    </message>
    <message>
        <source>Gran</source>
        <translation>Spruce</translation>
    </message>
    <message>
        <source>Övr</source>
        <translation>Other</translation>
    </message>
    <message>
        <source>För många veckor eller maskiner! Enbart de första 6 visas!</source>
        <translation>Too many weeks or machines! Only the first 6 are shown.</translation>
    </message>
    <message>
        <source>Logg</source>
        <translation>Log</translation>
    </message>
    <message>
        <source>Säsong</source>
        <translation>Season</translation>
    </message>
    <message>
        <source>Predikterad stdavv diameter</source>
        <translation>Predicted stdev diameter</translation>
    </message>
    <message>
        <source>(predikterad stdavv för maskin - predikterad stdavvikelse utan stamhack)</source>
        <translation>(predicted stdev of the machine − the reference level)</translation>
    </message>
    <message>
        <source>DBH-klass</source>
        <translation>DBH class</translation>
    </message>
    <message>
        <source>Volume  per DBH-class (total m3sub)</source>
        <translation>Volume per DBH class (total m3sub)</translation>
    </message>
    <message>
        <source>Proportion of acceptable diameter measuring per DBH-class  (%)</source>
        <translation>Share of acceptable diameter measurements per DBH class (%)</translation>
    </message>
    <message>
        <source>Proportion of acceptable diameter measuring per week (%)</source>
        <translation>Share of acceptable diameter measurements per week (%)</translation>
    </message>
    <message>
        <source>Tall/Mänty/SPF</source>
        <translation>Pine</translation>
    </message>
    <message>
        <source>Gran/Kuusi/Cedar</source>
        <translation>Spruce</translation>
    </message>
    <message>
        <source>Övrigt/Muu/Other</source>
        <translation>Other</translation>
    </message>
    <message>
        <source>Gräns godkänt</source>
        <translation>Acceptance limit</translation>
    </message>
    <message>
        <source>Ref.nivå</source>
        <translation>Reference level</translation>
    </message>
    <message>
        <source>DBH-class, cm</source>
        <translation>DBH class, cm</translation>
    </message>
    <message>
        <source>Weeks/Veckor</source>
        <translation>Weeks</translation>
    </message>
    <message>
        <source>Harvester/Skördare</source>
        <translation>Harvesters</translation>
    </message>
    <message>
        <source>Harvester/Skördare:</source>
        <translation>Harvesters:</translation>
    </message>
    <message>
        <source>Visa antal stammar</source>
        <translation>Show stem counts</translation>
    </message>
    <message>
        <source>Övr/Muu/Other</source>
        <translation>Other</translation>
    </message>
    <message>
        <source>Ej inläst stam (nr: %1)</source>
        <translation>Stem not read (no. %1)</translation>
    </message>
    <message>
        <source>V.</source>
        <translation>Week</translation>
    </message>
    <message>
        <source>Ned-laddning av hpr från Verdalo_FTP</source>
        <translation>Download of hpr files from Verdalo FTP</translation>
    </message>
    <message>
        <source>Välj mapp ...</source>
        <translation>Choose folder ...</translation>
    </message>
    <message>
        <source>Enbart fyra siffro, t.ex. 1234</source>
        <translation>Only four digits, e.g. 1234</translation>
    </message>
    <message>
        <source>Ladda ner filer</source>
        <translation>Download files</translation>
    </message>
    <message>
        <source>Lösenord:</source>
        <translation>Password:</translation>
    </message>
    <message>
        <source>Användarnamn:</source>
        <translation>User name:</translation>
    </message>
    <message>
        <source>Destination (mapp):</source>
        <translation>Destination (folder):</translation>
    </message>
    <message>
        <source>Filtyper:</source>
        <translation>File types:</translation>
    </message>
    <message>
        <source>Startdatum:</source>
        <translation>Start date:</translation>
    </message>
    <message>
        <source>Slutdatum:</source>
        <translation>End date:</translation>
    </message>
    <message>
        <source>Aktuella maskiner (sdcgpx);</source>
        <translation>Current machines (sdcgpx):</translation>
    </message>
    <message>
        <source>Logg:</source>
        <translation>Log:</translation>
    </message>
    <message>
        <source>Sista avverknignstidpunkt</source>
        <translation>Last harvest time</translation>
    </message>
</context>
</TS>
