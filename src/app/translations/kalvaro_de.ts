<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>kalvaro::AnalysisMenu</name>
    <message>
        <source>Analysis</source>
        <translation>Analyse</translation>
    </message>
    <message>
        <source>dB view</source>
        <translation>dB-Ansicht</translation>
    </message>
    <message>
        <source>20 dB/div</source>
        <translation>20 dB/Div</translation>
    </message>
    <message>
        <source>Window</source>
        <translation>Fensterfunktion</translation>
    </message>
    <message>
        <source>Snap markers to peaks</source>
        <translation>Marker auf Spitzen setzen</translation>
    </message>
    <message>
        <source>Remove markers</source>
        <translation>Marker entfernen</translation>
    </message>
    <message>
        <source>Measurements</source>
        <translation>Messwerte</translation>
    </message>
    <message>
        <source>Averaging</source>
        <translation>Mittelung</translation>
    </message>
    <message>
        <source>Clear average</source>
        <translation>Mittelung zurücksetzen</translation>
    </message>
    <message>
        <source>Export spectrum...</source>
        <translation>Spektrum exportieren...</translation>
    </message>
    <message>
        <source>Units</source>
        <translation>Einheiten</translation>
    </message>
    <message>
        <source>Vertical settings...</source>
        <translation>Vertikaleinstellungen...</translation>
    </message>
</context>
<context>
    <name>kalvaro::Captions</name>
    <message>
        <source>Rectangular</source>
        <translation>Rechteck</translation>
    </message>
    <message>
        <source>Hann</source>
        <translation>Hann</translation>
    </message>
    <message>
        <source>Flat top</source>
        <translation>Flat-Top</translation>
    </message>
    <message>
        <source>Blackman-Harris</source>
        <translation>Blackman-Harris</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>Aus</translation>
    </message>
    <message>
        <source>Linear 4</source>
        <translation>Linear 4</translation>
    </message>
    <message>
        <source>Linear 16</source>
        <translation>Linear 16</translation>
    </message>
    <message>
        <source>Linear 64</source>
        <translation>Linear 64</translation>
    </message>
    <message>
        <source>Exponential</source>
        <translation>Exponentiell</translation>
    </message>
    <message>
        <source>Max hold</source>
        <translation>Maximum halten</translation>
    </message>
    <message>
        <source>dBFS</source>
        <translation>dBFS</translation>
    </message>
    <message>
        <source>dBV</source>
        <translation>dBV</translation>
    </message>
    <message>
        <source>dBu</source>
        <translation>dBu</translation>
    </message>
    <message>
        <source>dBm into 50 ohm</source>
        <translation>dBm an 50 Ohm</translation>
    </message>
    <message>
        <source>V</source>
        <translation>V</translation>
    </message>
</context>
<context>
    <name>kalvaro::DialogHost</name>
    <message>
        <source>Printer setup</source>
        <translation>Druckereinrichtung</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>kalvaro::Display</name>
    <message>
        <source>above the band: %1 %2</source>
        <translation>über dem Band: %1 %2</translation>
    </message>
    <message>
        <source>bin value %1</source>
        <translation>Bin-Wert %1</translation>
    </message>
    <message>
        <source>beyond the plotted span</source>
        <translation>außerhalb des dargestellten Bereichs</translation>
    </message>
    <message>
        <source>above the span: %1 %2</source>
        <translation>über dem Ausschnitt: %1 %2</translation>
    </message>
    <message>
        <source>%1, drawn at %2</source>
        <translation>%1, gezeichnet bei %2</translation>
    </message>
    <message>
        <source>H%1 alias %2 dBc</source>
        <translation>H%1 Alias %2 dBc</translation>
    </message>
    <message>
        <source>H%1 %2 dBc</source>
        <translation>H%1 %2 dBc</translation>
    </message>
    <message>
        <source>another timebase: no Δ</source>
        <translation>andere Zeitbasis: kein Δ</translation>
    </message>
    <message>
        <source>another window: no Δ</source>
        <translation>andere Fensterfunktion: kein Δ</translation>
    </message>
    <message>
        <source>outside the reference</source>
        <translation>außerhalb der Referenz</translation>
    </message>
    <message>
        <source>outside the span</source>
        <translation>außerhalb des Ausschnitts</translation>
    </message>
    <message>
        <source>%1 window</source>
        <translation>Fensterfunktion %1</translation>
    </message>
    <message>
        <source>%1 per bin</source>
        <translation>%1 pro Bin</translation>
    </message>
    <message>
        <source>kept in %1</source>
        <translation>festgehalten in %1</translation>
    </message>
    <message>
        <source>Reference %1</source>
        <translation>Referenz %1</translation>
    </message>
    <message>
        <source>References %1</source>
        <translation>Referenzen %1</translation>
    </message>
    <message>
        <source>%1 (drawn in the dB view)</source>
        <translation>%1 (gezeichnet in der dB-Ansicht)</translation>
    </message>
</context>
<context>
    <name>kalvaro::Figures</name>
    <message>
        <source>%1 invalid</source>
        <translation>%1 ungültig</translation>
    </message>
    <message>
        <source>%1 not applicable (two tones)</source>
        <translation>%1 nicht anwendbar (zwei Töne)</translation>
    </message>
    <message>
        <source>%1 not defined under max hold</source>
        <translation>%1 bei Maximum halten nicht definiert</translation>
    </message>
    <message>
        <source>%1 bits</source>
        <translation>%1 Bit</translation>
    </message>
    <message>
        <source>no harmonic 2..10 clear of the fundamental, DC and Nyquist to measure</source>
        <translation>keine Oberwelle 2..10 frei von Grundton, DC und Nyquist zu messen</translation>
    </message>
    <message>
        <source>no other peak above DC</source>
        <translation>keine weitere Spitze über DC</translation>
    </message>
    <message>
        <source>clipping: the record touches 0 or 255; all figures invalid</source>
        <translation>Übersteuerung: die Aufzeichnung erreicht 0 oder 255; alle Messwerte ungültig</translation>
    </message>
    <message>
        <source>leakage: the fundamental at %1 lies %2 bins off the grid; %3</source>
        <translation>Leckeffekt: der Grundton bei %1 liegt %2 Bins neben dem Raster; %3</translation>
    </message>
    <message>
        <source>%1 would help</source>
        <translation>%1 würde helfen</translation>
    </message>
    <message>
        <source>no window that takes this offset keeps it clear of DC; a slower timebase (more periods in the record) would help</source>
        <translation>keine Fensterfunktion, die diesen Versatz verträgt, hält ihn von DC frei; eine langsamere Zeitbasis (mehr Perioden in der Aufzeichnung) würde helfen</translation>
    </message>
    <message>
        <source>strong content above the plot&apos;s span at %1</source>
        <translation>starker Anteil oberhalb des dargestellten Bereichs bei %1</translation>
    </message>
    <message>
        <source>content near the Nyquist frequency at %1: possible aliasing</source>
        <translation>Anteil nahe der Nyquist-Frequenz bei %1: mögliche Spiegelung</translation>
    </message>
    <message>
        <source>near DC: the fundamental at %1 lies %2 bins from DC, where this window mixes it with DC; all figures invalid; a slower timebase (more periods in the record) would help</source>
        <translation>nahe DC: der Grundton bei %1 liegt %2 Bins von DC, wo diese Fensterfunktion ihn mit DC vermischt; alle Messwerte ungültig; eine langsamere Zeitbasis (mehr Perioden in der Aufzeichnung) würde helfen</translation>
    </message>
    <message>
        <source>close harmonics: the harmonics of the fundamental at %1 lie %2 bins apart, within this window&apos;s main lobes of each other; THD, THD+N, SINAD and ENOB not measured; %3</source>
        <translation>nahe Oberwellen: die Oberwellen des Grundtons bei %1 liegen %2 Bins auseinander, innerhalb der Hauptkeulen dieser Fensterfunktion; THD, THD+N, SINAD und ENOB nicht gemessen; %3</translation>
    </message>
    <message>
        <source>%1 or a slower timebase (more periods in the record) would help</source>
        <translation>%1 oder eine langsamere Zeitbasis (mehr Perioden in der Aufzeichnung) würde helfen</translation>
    </message>
    <message>
        <source>a slower timebase (more periods in the record) would help</source>
        <translation>eine langsamere Zeitbasis (mehr Perioden in der Aufzeichnung) würde helfen</translation>
    </message>
    <message>
        <source>harmonic h%1 folds onto the fundamental</source>
        <translation>Oberwelle h%1 fällt auf den Grundton</translation>
    </message>
    <message>
        <source>harmonic h%1 folds onto the fundamental at %2: sampling puts it within this window&apos;s main lobes of the fundamental; THD, THD+N, SINAD, ENOB and SFDR not measured; another timebase would help</source>
        <translation>Oberwelle h%1 fällt auf den Grundton bei %2: die Abtastung legt sie in die Hauptkeulen des Grundtons dieser Fensterfunktion; THD, THD+N, SINAD, ENOB und SFDR nicht gemessen; eine andere Zeitbasis würde helfen</translation>
    </message>
    <message>
        <source>: INVALID (near Nyquist)</source>
        <translation>: UNGÜLTIG (nahe Nyquist)</translation>
    </message>
    <message>
        <source>: no tone found</source>
        <translation>: kein Ton gefunden</translation>
    </message>
    <message>
        <source>near Nyquist: the fundamental at %1 lies %2 bins below the Nyquist frequency, where this window mixes it with its mirror image; all figures invalid; a faster timebase (a higher sample rate) would help</source>
        <translation>nahe Nyquist: der Grundton bei %1 liegt %2 Bins unter der Nyquist-Frequenz, wo diese Fensterfunktion ihn mit seinem Spiegelbild mischt; alle Werte ungültig; eine schnellere Zeitbasis (eine höhere Abtastrate) würde helfen</translation>
    </message>
    <message>
        <source>no tone found: no component stands %1 dB above the noise; noise %2 dBFS RMS, %3 dBFS/Hz</source>
        <translation>kein Ton gefunden: keine Komponente steht %1 dB über dem Rauschen; Rauschen %2 dBFS RMS, %3 dBFS/Hz</translation>
    </message>
    <message>
        <source>the harmonics lie within this window&apos;s main lobes of each other</source>
        <translation>die Oberwellen liegen innerhalb der Hauptkeulen dieser Fensterfunktion</translation>
    </message>
    <message>
        <source>two tones: %1 and %2 within %3 dB; single-tone figures not applicable, intermodulation shown</source>
        <translation>zwei Töne: %1 und %2 innerhalb von %3 dB; Einton-Messwerte nicht anwendbar, Intermodulation gezeigt</translation>
    </message>
    <message>
        <source>single record</source>
        <translation>eine Aufzeichnung</translation>
    </message>
    <message>
        <source>records identical: no spread to estimate</source>
        <translation>Aufzeichnungen gleich: keine Streuung zu schätzen</translation>
    </message>
    <message>
        <source>(%1 records)</source>
        <translation>(%1 Aufzeichnungen)</translation>
    </message>
    <message>
        <source>: INVALID (clipping)</source>
        <translation>: UNGÜLTIG (Übersteuerung)</translation>
    </message>
    <message>
        <source>: INVALID (near DC)</source>
        <translation>: UNGÜLTIG (nahe DC)</translation>
    </message>
    <message>
        <source>: no figures</source>
        <translation>: keine Messwerte</translation>
    </message>
    <message>
        <source>warning: %1</source>
        <translation>Warnung: %1</translation>
    </message>
    <message>
        <source>fundamental %1</source>
        <translation>Grundton %1</translation>
    </message>
    <message>
        <source>tone %1</source>
        <translation>Ton %1</translation>
    </message>
    <message>
        <source>- (falls on DC, Nyquist or a tone)</source>
        <translation>- (fällt auf DC, Nyquist oder einen Ton)</translation>
    </message>
    <message>
        <source>invalid</source>
        <translation>ungültig</translation>
    </message>
    <message>
        <source>mean %1</source>
        <translation>Mittel %1</translation>
    </message>
    <message>
        <source>peaks:</source>
        <translation>Spitzen:</translation>
    </message>
    <message>
        <source>aliased</source>
        <translation>gespiegelt</translation>
    </message>
    <message>
        <source>beyond the plotted span</source>
        <translation>außerhalb des dargestellten Bereichs</translation>
    </message>
    <message>
        <source>signal changed: new fundamental at %1 (was %2); history restarted</source>
        <translation>Signal geändert: neue Grundwelle bei %1 (vorher %2); Verlauf neu begonnen</translation>
    </message>
    <message>
        <source>signal changed: %1 stepped from %2 dB to %3 dB; history restarted</source>
        <translation>Signal geändert: %1 sprang von %2 dB auf %3 dB; Verlauf neu begonnen</translation>
    </message>
    <message>
        <source>the fundamental</source>
        <translation>die Grundwelle</translation>
    </message>
    <message>
        <source>note: %1</source>
        <translation>Hinweis: %1</translation>
    </message>
    <message>
        <source>warning of an earlier record: %1</source>
        <translation>Warnung einer früheren Aufzeichnung: %1</translation>
    </message>
    <message>
        <source>measured under the %1 window</source>
        <translation>gemessen mit dem Fenster %1</translation>
    </message>
</context>
<context>
    <name>kalvaro::LevelAxisControl</name>
    <message>
        <source>Level</source>
        <translation>Pegel</translation>
    </message>
    <message>
        <source>Auto level</source>
        <translation>Pegel automatisch</translation>
    </message>
</context>
<context>
    <name>kalvaro::MarkerTools</name>
    <message>
        <source>Marker to peak</source>
        <translation>Marker auf Maximum</translation>
    </message>
    <message>
        <source>Next peak left</source>
        <translation>Nächste Spitze links</translation>
    </message>
    <message>
        <source>Next peak right</source>
        <translation>Nächste Spitze rechts</translation>
    </message>
    <message>
        <source>Harmonic markers</source>
        <translation>Oberwellen-Marker</translation>
    </message>
    <message>
        <source>Marker table</source>
        <translation>Markertabelle</translation>
    </message>
    <message>
        <source>Markers</source>
        <translation>Marker</translation>
    </message>
    <message>
        <source>Marker</source>
        <translation>Markierung</translation>
    </message>
    <message>
        <source>Frequency</source>
        <translation>Frequenz</translation>
    </message>
    <message>
        <source>Level</source>
        <translation>Pegel</translation>
    </message>
    <message>
        <source>H%1 alias</source>
        <translation>H%1 Alias</translation>
    </message>
</context>
<context>
    <name>kalvaro::MeasurementControl</name>
    <message>
        <source>wake-up</source>
        <translation>Wecken</translation>
    </message>
    <message>
        <source>channel 1</source>
        <translation>Kanal 1</translation>
    </message>
    <message>
        <source>channel 2</source>
        <translation>Kanal 2</translation>
    </message>
    <message>
        <source>status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>release</source>
        <translation>Freigabe</translation>
    </message>
    <message>
        <source>Start, Mode, Load, Port and the options wait</source>
        <translation>Start, Modus, Laden, Schnittstelle und die Optionen warten</translation>
    </message>
    <message>
        <source>the rest of the cancelled answer passes: %1 bytes</source>
        <translation>der Rest der abgebrochenen Antwort läuft durch: %1 Bytes</translation>
    </message>
    <message>
        <source>request %1 of %2, %3: %4 of %5 bytes</source>
        <translation>Anfrage %1 von %2, %3: %4 von %5 Bytes</translation>
    </message>
    <message>
        <source>, waiting %1 s</source>
        <translation>, wartet %1 s</translation>
    </message>
    <message>
        <source>%1 measurement, %2 per second</source>
        <translation>%1 Messung, %2 pro Sekunde</translation>
    </message>
    <message>
        <source>%1 measurements, %2 per second</source>
        <translation>%1 Messungen, %2 pro Sekunde</translation>
    </message>
    <message>
        <source>Run: starting</source>
        <translation>Lauf: beginnt</translation>
    </message>
    <message>
        <source>Esc stops</source>
        <translation>Esc hält an</translation>
    </message>
    <message>
        <source>Stopping the run ...</source>
        <translation>Lauf wird angehalten ...</translation>
    </message>
    <message>
        <source>Cancelling ...</source>
        <translation>Wird abgebrochen ...</translation>
    </message>
    <message>
        <source> · Esc stops</source>
        <translation> · Esc hält an</translation>
    </message>
    <message>
        <source> · Esc cancels; </source>
        <translation> · Esc bricht ab; </translation>
    </message>
    <message>
        <source>Run: %1</source>
        <translation>Lauf: %1</translation>
    </message>
    <message>
        <source>Run ended: %1</source>
        <translation>Lauf beendet: %1</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stopp</translation>
    </message>
    <message>
        <source>Run</source>
        <translation>Lauf</translation>
    </message>
    <message>
        <source>misst fortlaufend, bis Stop gedrückt wird</source>
        <translation>misst fortlaufend, bis Stopp gedrückt wird</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>bricht die laufende Messung ab (Esc)</source>
        <translation>bricht die laufende Messung ab (Esc)</translation>
    </message>
</context>
<context>
    <name>kalvaro::MeasurementsPanel</name>
    <message>
        <source>Measurements</source>
        <translation>Messwerte</translation>
    </message>
</context>
<context>
    <name>kalvaro::Messages</name>
    <message>
        <source>Oszilloskop reagiert nicht</source>
        <translation>Oszilloskop reagiert nicht</translation>
    </message>
    <message>
        <source>Unvollständige Antwort vom Oszilloskop</source>
        <translation>Unvollständige Antwort vom Oszilloskop</translation>
    </message>
    <message>
        <source>Kommunikationsfehler</source>
        <translation>Kommunikationsfehler</translation>
    </message>
    <message>
        <source>Unable to open com port</source>
        <translation>COM-Schnittstelle kann nicht geöffnet werden</translation>
    </message>
    <message>
        <source>SetCommState function failed</source>
        <translation>Funktion SetCommState fehlgeschlagen</translation>
    </message>
    <message>
        <source>PurgeComm function failed</source>
        <translation>Funktion PurgeComm fehlgeschlagen</translation>
    </message>
    <message>
        <source>WriteFile function failed</source>
        <translation>Funktion WriteFile fehlgeschlagen</translation>
    </message>
    <message>
        <source>ReadFile function failed</source>
        <translation>Funktion ReadFile fehlgeschlagen</translation>
    </message>
    <message>
        <source>Com port is not open</source>
        <translation>COM-Schnittstelle ist nicht geöffnet</translation>
    </message>
    <message>
        <source>Failed to store settings</source>
        <translation>Einstellungen konnten nicht gespeichert werden</translation>
    </message>
    <message>
        <source>Failed to load settings</source>
        <translation>Einstellungen konnten nicht geladen werden</translation>
    </message>
    <message>
        <source>The port is busy with a measurement; cancel it first</source>
        <translation>Die Schnittstelle ist mit einer Messung belegt; zuerst abbrechen</translation>
    </message>
    <message>
        <source>The serial port has been shut down</source>
        <translation>Die serielle Schnittstelle wurde geschlossen</translation>
    </message>
    <message>
        <source> (win error code: </source>
        <translation> (Windows-Fehlercode: </translation>
    </message>
    <message>
        <source>Could not open %1: %2</source>
        <translation>Konnte %1 nicht öffnen: %2</translation>
    </message>
    <message>
        <source>Could not save %1: %2</source>
        <translation>Konnte %1 nicht speichern: %2</translation>
    </message>
    <message>
        <source>Could not read %1: %2</source>
        <translation>Konnte %1 nicht lesen: %2</translation>
    </message>
    <message>
        <source>%1 is too short for a waveform file: it holds %2 bytes, a waveform file holds %3.</source>
        <translation>%1 ist zu kurz für eine Waveform-Datei: sie enthält %2 Bytes, eine Waveform-Datei enthält %3.</translation>
    </message>
    <message>
        <source>a named pipe, not a file</source>
        <translation>eine benannte Pipe, keine Datei</translation>
    </message>
    <message>
        <source>a device, not a file</source>
        <translation>ein Gerät, keine Datei</translation>
    </message>
    <message>
        <source>a socket, not a file</source>
        <translation>ein Socket, keine Datei</translation>
    </message>
    <message>
        <source>not a regular file</source>
        <translation>keine reguläre Datei</translation>
    </message>
    <message>
        <source>not a text file</source>
        <translation>keine Textdatei</translation>
    </message>
    <message>
        <source>the folder could not be created</source>
        <translation>der Ordner konnte nicht angelegt werden</translation>
    </message>
    <message>
        <source>the file system cannot set room aside for the new bytes; the old file is left as it was</source>
        <translation>das Dateisystem kann keinen Platz für die neuen Bytes reservieren; die alte Datei bleibt, wie sie war</translation>
    </message>
    <message>
        <source>larger than %1 bytes, the most this file may hold</source>
        <translation>größer als %1 Bytes, mehr als diese Datei enthalten darf</translation>
    </message>
    <message>
        <source>Could not write %1: %2</source>
        <translation>Konnte %1 nicht schreiben: %2</translation>
    </message>
</context>
<context>
    <name>kalvaro::PlotHand</name>
    <message>
        <source>Channel 1</source>
        <translation>Kanal 1</translation>
    </message>
    <message>
        <source>Channel 2</source>
        <translation>Kanal 2</translation>
    </message>
    <message>
        <source>Channel 1 - 2</source>
        <translation>Kanal 1 - 2</translation>
    </message>
    <message>
        <source>Channel</source>
        <translation>Kanal</translation>
    </message>
    <message>
        <source>Figure</source>
        <translation>Kennwert</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>Wert</translation>
    </message>
    <message>
        <source>Mean</source>
        <translation>Mittel</translation>
    </message>
    <message>
        <source>95 % interval</source>
        <translation>95-%-Intervall</translation>
    </message>
    <message>
        <source>fundamental</source>
        <translation>Grundton</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Bearbeiten</translation>
    </message>
    <message>
        <source>Copy tables</source>
        <translation>Tabellen kopieren</translation>
    </message>
    <message>
        <source>Copy plot</source>
        <translation>Bild kopieren</translation>
    </message>
</context>
<context>
    <name>kalvaro::ReferenceMenu</name>
    <message>
        <source>There is no reference to save.</source>
        <translation>Es gibt keine Referenz zum Speichern.</translation>
    </message>
    <message>
        <source>Save references</source>
        <translation>Referenzen speichern</translation>
    </message>
    <message>
        <source>Load reference</source>
        <translation>Referenz laden</translation>
    </message>
    <message>
        <source>References</source>
        <translation>Referenzen</translation>
    </message>
    <message>
        <source>Store reference</source>
        <translation>Referenz festhalten</translation>
    </message>
    <message>
        <source>Save references...</source>
        <translation>Referenzen speichern...</translation>
    </message>
    <message>
        <source>Load reference...</source>
        <translation>Referenz laden...</translation>
    </message>
    <message>
        <source>Clear references</source>
        <translation>Referenzen löschen</translation>
    </message>
    <message>
        <source>There is no spectrum to keep as a reference yet.</source>
        <translation>Es gibt noch kein Spektrum, das als Referenz festgehalten werden kann.</translation>
    </message>
    <message>
        <source>Could not open &quot;%1&quot;: %2</source>
        <translation>&quot;%1&quot; konnte nicht geöffnet werden: %2</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is no spectrum table: %2</source>
        <translation>&quot;%1&quot; ist keine Spektrumstabelle: %2</translation>
    </message>
    <message>
        <source>The references have different bins (another timebase or span): save them apart, each alone.</source>
        <translation>Die Referenzen haben verschiedene Bins (andere Zeitbasis oder anderer Ausschnitt): jede für sich speichern.</translation>
    </message>
    <message>
        <source>No such file or directory</source>
        <translation>Datei oder Verzeichnis nicht gefunden</translation>
    </message>
</context>
<context>
    <name>kalvaro::Report</name>
    <message>
        <source>Date: %1</source>
        <translation>Datum: %1</translation>
    </message>
    <message>
        <source>Source: %1</source>
        <translation>Quelle: %1</translation>
    </message>
    <message>
        <source>Markers: none</source>
        <translation>Marker: keine</translation>
    </message>
    <message>
        <source>Markers:</source>
        <translation>Marker:</translation>
    </message>
    <message>
        <source>Measurements: none shown</source>
        <translation>Messwerte: keine angezeigt</translation>
    </message>
    <message>
        <source>Kalvaro spectrum report</source>
        <translation>Kalvaro-Spektrumbericht</translation>
    </message>
    <message>
        <source>Legend:</source>
        <translation>Legende:</translation>
    </message>
    <message>
        <source>Limits:</source>
        <translation>Grenzwerte:</translation>
    </message>
    <message>
        <source>%1 (continued)</source>
        <translation>%1 (Fortsetzung)</translation>
    </message>
    <message>
        <source>Time view</source>
        <translation>Zeitansicht</translation>
    </message>
    <message>
        <source>%1: waterfall</source>
        <translation>%1: Wasserfall</translation>
    </message>
</context>
<context>
    <name>kalvaro::Serial</name>
    <message>
        <source>No such file or directory</source>
        <translation>Datei oder Verzeichnis nicht gefunden</translation>
    </message>
    <message>
        <source>Permission denied</source>
        <translation>Keine Berechtigung</translation>
    </message>
    <message>
        <source>Operation not permitted</source>
        <translation>Die Operation ist nicht erlaubt</translation>
    </message>
    <message>
        <source>Device or resource busy</source>
        <translation>Das Gerät oder die Ressource ist belegt</translation>
    </message>
    <message>
        <source>Inappropriate ioctl for device</source>
        <translation>Unpassender IOCTL (I/O-Control) für das Gerät</translation>
    </message>
    <message>
        <source>Input/output error</source>
        <translation>Eingabe-/Ausgabefehler</translation>
    </message>
    <message>
        <source>No such device or address</source>
        <translation>Kein solches Gerät oder keine solche Adresse</translation>
    </message>
    <message>
        <source>No such device</source>
        <translation>Kein passendes Gerät gefunden</translation>
    </message>
    <message>
        <source>Bad file descriptor</source>
        <translation>Ungültiger Dateideskriptor</translation>
    </message>
    <message>
        <source>Invalid argument</source>
        <translation>Ungültiges Argument</translation>
    </message>
    <message>
        <source>Connection timed out</source>
        <translation>Die Wartezeit für die Verbindung ist abgelaufen</translation>
    </message>
    <message>
        <source>Is a directory</source>
        <translation>Ist ein Verzeichnis</translation>
    </message>
    <message>
        <source>Resource temporarily unavailable</source>
        <translation>Die Ressource ist zur Zeit nicht verfügbar</translation>
    </message>
    <message>
        <source>1.5 stop bits are not available on this system</source>
        <translation>1,5 Stoppbits sind auf diesem System nicht verfügbar</translation>
    </message>
    <message>
        <source>this combination of flow control fields is not available on this system</source>
        <translation>diese Kombination der Flusssteuerungsfelder ist auf diesem System nicht verfügbar</translation>
    </message>
    <message>
        <source>the line speed must be at least 1 bit per second</source>
        <translation>die Leitungsgeschwindigkeit muss mindestens 1 Bit pro Sekunde betragen</translation>
    </message>
    <message>
        <source>Cannot open %1: %2. Is your user a member of the group &quot;dialout&quot;? (sudo adduser $USER dialout, then log in again)</source>
        <translation>%1 lässt sich nicht öffnen: %2. Ist Ihr Benutzer Mitglied der Gruppe „dialout“? (sudo adduser $USER dialout, danach neu anmelden)</translation>
    </message>
    <message>
        <source>Cannot open %1: %2. Is another program using the port?</source>
        <translation>%1 lässt sich nicht öffnen: %2. Benutzt ein anderes Programm die Schnittstelle?</translation>
    </message>
    <message>
        <source>Cannot open %1: %2. It is not a serial port; check the port name in &quot;Setup&quot; &gt; &quot;Port&quot;.</source>
        <translation>%1 lässt sich nicht öffnen: %2. Das ist keine serielle Schnittstelle; bitte den Namen unter „Einrichtung“ &gt; „Schnittstelle“ prüfen.</translation>
    </message>
    <message>
        <source>Cannot open %1: %2. Check the port name in &quot;Setup&quot; &gt; &quot;Port&quot;.</source>
        <translation>%1 lässt sich nicht öffnen: %2. Bitte den Namen der Schnittstelle unter „Einrichtung“ &gt; „Schnittstelle“ prüfen.</translation>
    </message>
    <message>
        <source>Cannot set up the line on %1: %2. Check the settings in &quot;Setup&quot; &gt; &quot;Port&quot;.</source>
        <translation>Die Leitung an %1 lässt sich nicht einstellen: %2. Bitte die Einstellungen unter „Einrichtung“ &gt; „Schnittstelle“ prüfen.</translation>
    </message>
    <message>
        <source>Cannot clear the buffers of %1: %2. Is the oscilloscope connected and switched on?</source>
        <translation>Die Puffer von %1 lassen sich nicht leeren: %2. Ist das Oszilloskop angeschlossen und eingeschaltet?</translation>
    </message>
    <message>
        <source>Cannot write to %1: %2. Is the oscilloscope connected and switched on?</source>
        <translation>Schreiben auf %1 nicht möglich: %2. Ist das Oszilloskop angeschlossen und eingeschaltet?</translation>
    </message>
    <message>
        <source>Cannot read from %1: %2. Is the oscilloscope connected and switched on?</source>
        <translation>Lesen von %1 nicht möglich: %2. Ist das Oszilloskop angeschlossen und eingeschaltet?</translation>
    </message>
    <message>
        <source>The serial port is not open. Check the port name in &quot;Setup&quot; &gt; &quot;Port&quot;.</source>
        <translation>Die serielle Schnittstelle ist nicht geöffnet. Bitte den Namen unter „Einrichtung“ &gt; „Schnittstelle“ prüfen.</translation>
    </message>
    <message>
        <source>No answer from the oscilloscope on %1 at %2 baud. Is it switched on and in the digital storage mode? Check the cable and the baud rate (&quot;Setup&quot; &gt; &quot;Port&quot;).</source>
        <translation>Keine Antwort vom Oszilloskop an %1 mit %2 Baud. Ist es eingeschaltet und im Digitalspeicherbetrieb (Digitalmode)? Bitte Kabel und Baudrate prüfen („Einrichtung“ &gt; „Schnittstelle“).</translation>
    </message>
    <message>
        <source>Wrong answer from the oscilloscope on %1 at %2 baud: it answered the wake-up with the bytes %3, which do not end in LF (0A). Check the baud rate and the other line settings (&quot;Setup&quot; &gt; &quot;Port&quot;).</source>
        <translation>Falsche Antwort vom Oszilloskop an %1 mit %2 Baud: Auf das Wecken kamen die Bytes %3, die nicht auf LF (0A) enden. Bitte die Baudrate und die übrigen Leitungseinstellungen prüfen („Einrichtung“ &gt; „Schnittstelle“).</translation>
    </message>
</context>
<context>
    <name>kalvaro::SpanControl</name>
    <message>
        <source>Span</source>
        <translation>Ausschnitt</translation>
    </message>
    <message>
        <source>Standard span</source>
        <translation>Standardausschnitt</translation>
    </message>
    <message>
        <source>Full span</source>
        <translation>Ganzer Ausschnitt</translation>
    </message>
    <message>
        <source>Reset zoom</source>
        <translation>Zoom zurücksetzen</translation>
    </message>
</context>
<context>
    <name>kalvaro::TComSetupFrm</name>
    <message>
        <source>Setup</source>
        <translation>Einrichtung</translation>
    </message>
    <message>
        <source> Settings </source>
        <translation> Einstellungen </translation>
    </message>
    <message>
        <source>Port</source>
        <translation>Schnittstelle</translation>
    </message>
    <message>
        <source>Baud rate</source>
        <translation>Baudrate</translation>
    </message>
    <message>
        <source>Data bits</source>
        <translation>Datenbits</translation>
    </message>
    <message>
        <source>Stop bits</source>
        <translation>Stoppbits</translation>
    </message>
    <message>
        <source>Parity</source>
        <translation>Parität</translation>
    </message>
    <message>
        <source>Flow control</source>
        <translation>Flusssteuerung</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>kalvaro::TSpec</name>
    <message>
        <source>Scope bitte im Digitalmode betreiben</source>
        <translation>Oszilloskop bitte im Digitalmodus betreiben</translation>
    </message>
    <message>
        <source>Falscher Scope-Mode</source>
        <translation>Falscher Oszilloskop-Modus</translation>
    </message>
    <message>
        <source>Could not print on &quot;%1&quot;.</source>
        <translation>Konnte nicht auf &quot;%1&quot; drucken.</translation>
    </message>
    <message>
        <source>!! file save ERROR !!</source>
        <translation>!! FEHLER beim Speichern !!</translation>
    </message>
    <message>
        <source>no channel 1 captured yet: the file holds zeros</source>
        <translation>noch kein Kanal 1 erfasst: die Datei enthält Nullen</translation>
    </message>
    <message>
        <source> (the last channel 1 record, not the channel 2 record shown)</source>
        <translation> (die letzte Aufzeichnung von Kanal 1, nicht die gezeigte von Kanal 2)</translation>
    </message>
    <message>
        <source>Oszi file</source>
        <translation>Oszilloskop-Datei</translation>
    </message>
    <message>
        <source>!! file load ERROR !!</source>
        <translation>!! FEHLER beim Laden !!</translation>
    </message>
    <message>
        <source>channel 1 loaded from %1</source>
        <translation>Kanal 1 geladen aus %1</translation>
    </message>
    <message>
        <source>file %1</source>
        <translation>Datei %1</translation>
    </message>
    <message>
        <source>There is no spectrum to export yet.</source>
        <translation>Es gibt noch kein Spektrum zum Exportieren.</translation>
    </message>
    <message>
        <source>Export spectrum</source>
        <translation>Spektrum exportieren</translation>
    </message>
    <message>
        <source>Could not write &quot;%1&quot;: %2</source>
        <translation>Konnte &quot;%1&quot; nicht schreiben: %2</translation>
    </message>
    <message>
        <source>%1: %2 record</source>
        <translation>%1: %2 Aufzeichnung</translation>
    </message>
    <message>
        <source>%1: %2 records</source>
        <translation>%1: %2 Aufzeichnungen</translation>
    </message>
    <message>
        <source>No record analysed yet.</source>
        <translation>Noch keine Aufzeichnung analysiert.</translation>
    </message>
    <message>
        <source>Channel 1</source>
        <translation>Kanal 1</translation>
    </message>
    <message>
        <source>Channel 2</source>
        <translation>Kanal 2</translation>
    </message>
    <message>
        <source>Channel 1 - 2</source>
        <translation>Kanal 1 - 2</translation>
    </message>
    <message>
        <source>port %1, %2 baud</source>
        <translation>Schnittstelle %1, %2 Baud</translation>
    </message>
    <message>
        <source>channel 1 of the measurement at %1</source>
        <translation>Kanal 1 der Messung um %1</translation>
    </message>
    <message>
        <source>nothing measured or loaded yet</source>
        <translation>noch nichts gemessen oder geladen</translation>
    </message>
    <message>
        <source>Timebase: code %1, %2; bin width %3</source>
        <translation>Zeitbasis: Code %1, %2; Bin-Breite %3</translation>
    </message>
    <message>
        <source>CH 1</source>
        <translation>CH 1</translation>
    </message>
    <message>
        <source>CH 2</source>
        <translation>CH 2</translation>
    </message>
    <message>
        <source>CH1 u 2</source>
        <translation>CH1&amp;&amp;2</translation>
    </message>
    <message>
        <source>CH1 - 2</source>
        <translation>CH1 - 2</translation>
    </message>
    <message>
        <source>on</source>
        <translation>ein</translation>
    </message>
    <message>
        <source>off</source>
        <translation>aus</translation>
    </message>
    <message>
        <source>Mode: %1; Setup: Input-AVR %2, remove DC %3, high pass filter %4</source>
        <translation>Modus: %1; Einrichtung: Eingangsnormierung %2, DC entfernen %3, Hochpassfilter %4</translation>
    </message>
    <message>
        <source>Window: %1</source>
        <translation>Fensterfunktion: %1</translation>
    </message>
    <message>
        <source>Averaging: %1</source>
        <translation>Mittelung: %1</translation>
    </message>
    <message>
        <source>Span: %1 to %2 (bins %3 to %4)</source>
        <translation>Bereich: %1 bis %2 (Bins %3 bis %4)</translation>
    </message>
    <message>
        <source>View: %1</source>
        <translation>Ansicht: %1</translation>
    </message>
    <message>
        <source>dB, %1 dB/div</source>
        <translation>dB, %1 dB/Div</translation>
    </message>
    <message>
        <source>linear, automatic amplitude (AAR)</source>
        <translation>linear, automatische Amplitude (AAR)</translation>
    </message>
    <message>
        <source>linear, amplitude %1</source>
        <translation>linear, Amplitude %1</translation>
    </message>
    <message>
        <source>Left marker (L)</source>
        <translation>Linker Marker (L)</translation>
    </message>
    <message>
        <source>Right marker (R)</source>
        <translation>Rechter Marker (R)</translation>
    </message>
    <message>
        <source>Readout: %1</source>
        <translation>Ablesung: %1</translation>
    </message>
    <message>
        <source>There is no spectrum to report yet.</source>
        <translation>Es gibt noch kein Spektrum für einen Bericht.</translation>
    </message>
    <message>
        <source>Export report (PDF)</source>
        <translation>Bericht exportieren (PDF)</translation>
    </message>
    <message>
        <source>Could not write &quot;%1&quot;.</source>
        <translation>Konnte &quot;%1&quot; nicht schreiben.</translation>
    </message>
    <message>
        <source>Mausklick zur Frequenzmessung</source>
        <translation>Mausklick zur Frequenzmessung</translation>
    </message>
    <message>
        <source>manuelle Amplitudenregelung</source>
        <translation>manuelle Amplitudenregelung</translation>
    </message>
    <message>
        <source>Ende</source>
        <translation>Ende</translation>
    </message>
    <message>
        <source>Programm beenden</source>
        <translation>Programm beenden</translation>
    </message>
    <message>
        <source>AAR</source>
        <translation>AAR</translation>
    </message>
    <message>
        <source>Amplitudenautomatik</source>
        <translation>Amplitudenautomatik</translation>
    </message>
    <message>
        <source>Mode</source>
        <translation>Modus</translation>
    </message>
    <message>
        <source>Kanalauswahl</source>
        <translation>Kanalauswahl</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Start der FFT</source>
        <translation>Start der FFT</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Load</source>
        <translation>Laden</translation>
    </message>
    <message>
        <source>Print</source>
        <translation>Drucken</translation>
    </message>
    <message>
        <source>End</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Setup</source>
        <translation>Einrichtung</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>Schnittstelle</translation>
    </message>
    <message>
        <source>Input-AVR</source>
        <translation>Eingangsnormierung</translation>
    </message>
    <message>
        <source>remove DC</source>
        <translation>DC entfernen</translation>
    </message>
    <message>
        <source>high pass filter</source>
        <translation>Hochpassfilter</translation>
    </message>
    <message>
        <source>Printer</source>
        <translation>Drucker</translation>
    </message>
    <message>
        <source>Print report...</source>
        <translation>Bericht drucken...</translation>
    </message>
    <message>
        <source>Export report (PDF)...</source>
        <translation>Bericht exportieren (PDF)...</translation>
    </message>
    <message>
        <source>Reset view</source>
        <translation>Ansicht zurücksetzen</translation>
    </message>
    <message>
        <source>Texts</source>
        <translation>Texte</translation>
    </message>
    <message>
        <source>Original texts</source>
        <translation>Originaltexte</translation>
    </message>
    <message>
        <source>Linear view: channel 1&apos;s spectrum less channel 2&apos;s, bin by bin (below the zero line where channel 2 is stronger). dB view: the spectrum of the difference signal, channel 1 minus channel 2, sample by sample.</source>
        <translation>Lineare Ansicht: das Spektrum von Kanal 1 abzüglich dessen von Kanal 2, Bin für Bin (unter der Nulllinie, wo Kanal 2 stärker ist). dB-Ansicht: das Spektrum des Differenzsignals, Kanal 1 minus Kanal 2, Abtastwert für Abtastwert.</translation>
    </message>
    <message>
        <source>Name folded content</source>
        <translation>Gefaltete Anteile benennen</translation>
    </message>
    <message>
        <source>Vertical: %1</source>
        <translation>Vertikal: %1</translation>
    </message>
    <message>
        <source>Fundamental %1, %2</source>
        <translation>Grundwelle %1, %2</translation>
    </message>
    <message>
        <source>Noise %1</source>
        <translation>Rauschen %1</translation>
    </message>
    <message>
        <source>DC %1</source>
        <translation>Gleichanteil %1</translation>
    </message>
    <message>
        <source>%1: %2 bytes, the first %3 used</source>
        <translation>%1: %2 Bytes, die ersten %3 verwendet</translation>
    </message>
    <message>
        <source>Reference %1</source>
        <translation>Referenz %1</translation>
    </message>
    <message>
        <source>an exchange is running; let it end or cancel it first</source>
        <translation>eine Abfrage läuft; sie erst beenden lassen oder abbrechen</translation>
    </message>
    <message>
        <source>cancelled</source>
        <translation>abgebrochen</translation>
    </message>
    <message>
        <source>CH%1 at %2</source>
        <translation>CH%1 um %2</translation>
    </message>
    <message>
        <source>levels in V, %1 a row from %2 at the top</source>
        <translation>Pegel in V, %1/Div ab %2 oben</translation>
    </message>
    <message>
        <source>dB, %1 dB/div from %2 dBFS at the top</source>
        <translation>dB, %1 dB/Div ab %2 dBFS oben</translation>
    </message>
</context>
<context>
    <name>kalvaro::TimeViewDock</name>
    <message>
        <source>A click places marker A, a right click marker B.</source>
        <translation>Ein Klick setzt Marke A, ein Rechtsklick Marke B.</translation>
    </message>
    <message>
        <source>No record shown yet.</source>
        <translation>Noch keine Aufzeichnung gezeigt.</translation>
    </message>
    <message>
        <source>Time view</source>
        <translation>Zeitansicht</translation>
    </message>
    <message>
        <source>Window function in the time view</source>
        <translation>Fensterfunktion in der Zeitansicht</translation>
    </message>
    <message>
        <source>codes</source>
        <translation>Codes</translation>
    </message>
    <message>
        <source>Δt %1, 1/Δt %2</source>
        <translation>Δt %1, 1/Δt %2</translation>
    </message>
</context>
<context>
    <name>kalvaro::VerticalDialog</name>
    <message>
        <source>Vertical settings</source>
        <translation>Vertikaleinstellungen</translation>
    </message>
    <message>
        <source>Volts/div</source>
        <translation>Volt/Div</translation>
    </message>
    <message>
        <source>Probe</source>
        <translation>Tastkopf</translation>
    </message>
    <message>
        <source>Codes/div</source>
        <translation>Codes/Div</translation>
    </message>
    <message>
        <source>Coupling</source>
        <translation>Kopplung</translation>
    </message>
    <message>
        <source>Calibrate from a known signal</source>
        <translation>Mit einem bekannten Signal kalibrieren</translation>
    </message>
    <message>
        <source>Channel</source>
        <translation>Kanal</translation>
    </message>
    <message>
        <source>Square wave (calibrator)</source>
        <translation>Rechteck (Kalibrator)</translation>
    </message>
    <message>
        <source>Sine</source>
        <translation>Sinus</translation>
    </message>
    <message>
        <source>Signal</source>
        <translation>Signalform</translation>
    </message>
    <message>
        <source>peak to peak</source>
        <translation>Spitze-Spitze</translation>
    </message>
    <message>
        <source>RMS</source>
        <translation>Effektivwert</translation>
    </message>
    <message>
        <source>Value at the probe tip</source>
        <translation>Wert an der Tastkopfspitze</translation>
    </message>
    <message>
        <source>Calibrate</source>
        <translation>Kalibrieren</translation>
    </message>
    <message>
        <source>Put the known signal on the channel, set its volts/div above as on the oscilloscope (calibrated, no variable gain), press &quot;Start&quot;, then &quot;Calibrate&quot;.</source>
        <translation>Das bekannte Signal an den Kanal legen, oben Volt/Div wie am Oszilloskop einstellen (kalibriert, ohne Feinregler), &quot;Start&quot; drücken, dann &quot;Kalibrieren&quot;.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>calibrated</source>
        <translation>kalibriert</translation>
    </message>
    <message>
        <source>default</source>
        <translation>Vorgabe</translation>
    </message>
    <message>
        <source>%1 not calibrated: there is no record of it yet; press &quot;Start&quot; with the known signal on its input.</source>
        <translation>%1 nicht kalibriert: es gibt noch keine Aufzeichnung; &quot;Start&quot; mit dem bekannten Signal am Eingang drücken.</translation>
    </message>
    <message>
        <source>%1 not calibrated: %2.</source>
        <translation>%1 nicht kalibriert: %2.</translation>
    </message>
    <message>
        <source>%1 calibrated at %2/div: %3 codes/div (the record spans %4 codes peak to peak).</source>
        <translation>%1 kalibriert bei %2/Div: %3 Codes/Div (die Aufzeichnung umfasst %4 Codes Spitze-Spitze).</translation>
    </message>
    <message>
        <source>Fetch record</source>
        <translation>Aufzeichnung holen</translation>
    </message>
    <message>
        <source>Put the known signal on the channel, set its volts/div above as on the oscilloscope (calibrated, no variable gain), press &quot;Fetch record&quot;, then &quot;Calibrate&quot;.</source>
        <translation>Das bekannte Signal an den Kanal legen, oben Volt/Div wie am Oszilloskop einstellen (kalibriert, ohne Feinregler), &quot;Aufzeichnung holen&quot; drücken, dann &quot;Kalibrieren&quot;.</translation>
    </message>
    <message>
        <source>Fetching a record of %1...</source>
        <translation>Aufzeichnung von %1 wird geholt …</translation>
    </message>
    <message>
        <source>No record fetched: %1</source>
        <translation>Keine Aufzeichnung geholt: %1</translation>
    </message>
    <message>
        <source>Fetched %1 (for the calibration only). Now press &quot;Calibrate&quot;.</source>
        <translation>%1 geholt (nur für die Kalibrierung). Jetzt &quot;Kalibrieren&quot; drücken.</translation>
    </message>
</context>
<context>
    <name>kalvaro::ViewSettings</name>
    <message>
        <source>a folder, not a file</source>
        <translation>ein Ordner, keine Datei</translation>
    </message>
    <message>
        <source>not a text file</source>
        <translation>keine Textdatei</translation>
    </message>
    <message>
        <source>View settings not used: %1</source>
        <translation>Ansichtseinstellungen nicht verwendet: %1</translation>
    </message>
    <message>
        <source>%1: %2; the view starts as at first start</source>
        <translation>%1: %2; die Ansicht beginnt wie beim ersten Start</translation>
    </message>
    <message>
        <source>not a settings file</source>
        <translation>keine Einstellungsdatei</translation>
    </message>
    <message>
        <source>cannot be read</source>
        <translation>nicht lesbar</translation>
    </message>
    <message>
        <source>View settings not taken: %1</source>
        <translation>Ansichtseinstellungen nicht übernommen: %1</translation>
    </message>
    <message>
        <source>%1: %2 not valid, left as at first start</source>
        <translation>%1: %2 ungültig, wie beim ersten Start belassen</translation>
    </message>
    <message>
        <source>%1; left as it is and not written over (%2)</source>
        <translation>%1; belassen und nicht überschrieben (%2)</translation>
    </message>
    <message>
        <source>%1; kept as %2</source>
        <translation>%1; aufbewahrt als %2</translation>
    </message>
    <message>
        <source>View settings will not be kept: %1</source>
        <translation>Ansichtseinstellungen werden nicht gespeichert: %1</translation>
    </message>
    <message>
        <source>the file there is kept</source>
        <translation>die vorhandene Datei bleibt erhalten</translation>
    </message>
    <message>
        <source>no temporary folder</source>
        <translation>kein temporärer Ordner</translation>
    </message>
    <message>
        <source>the settings could not be put into words</source>
        <translation>die Einstellungen ließen sich nicht als Text schreiben</translation>
    </message>
</context>
<context>
    <name>kalvaro::Volts</name>
    <message>
        <source>the known value must be a positive number of volts</source>
        <translation>der bekannte Wert muss eine positive Zahl von Volt sein</translation>
    </message>
    <message>
        <source>the record touches 0 or 255 (clipped): choose a larger volts/div</source>
        <translation>die Aufzeichnung berührt 0 oder 255 (übersteuert): größeres Volt/Div wählen</translation>
    </message>
    <message>
        <source>the record holds no tone</source>
        <translation>die Aufzeichnung enthält keinen Ton</translation>
    </message>
    <message>
        <source>the record shows no square wave (no two levels)</source>
        <translation>die Aufzeichnung zeigt kein Rechteck (keine zwei Pegel)</translation>
    </message>
    <message>
        <source>the signal spans %1 codes peak to peak, under the 20 needed: choose a smaller volts/div</source>
        <translation>das Signal umfasst %1 Codes Spitze-Spitze, unter den nötigen 20: kleineres Volt/Div wählen</translation>
    </message>
</context>
<context>
    <name>kalvaro::WaterfallDock</name>
    <message>
        <source>Waterfall</source>
        <translation>Wasserfall</translation>
    </message>
    <message>
        <source>Freeze</source>
        <translation>Anhalten</translation>
    </message>
    <message>
        <source>Pause the waterfall while the spectrum runs on</source>
        <translation>Hält den Wasserfall an, während das Spektrum weiterläuft</translation>
    </message>
    <message>
        <source>Live</source>
        <translation>Aktuell</translation>
    </message>
    <message>
        <source>Back to the live records (Escape)</source>
        <translation>Zurück zu den aktuellen Aufzeichnungen (Esc)</translation>
    </message>
    <message>
        <source>Range by hand</source>
        <translation>Bereich von Hand</translation>
    </message>
    <message>
        <source>The colours&apos; range from the two levels beside it; otherwise the level axis&apos;s</source>
        <translation>Der Farbbereich aus den beiden Pegeln daneben; sonst der der Pegelachse</translation>
    </message>
    <message>
        <source>Click a line to bring back its record; a right click puts the left marker there</source>
        <translation>Ein Klick auf eine Zeile holt ihre Aufzeichnung zurück; ein Rechtsklick setzt die linke Marke dorthin</translation>
    </message>
    <message>
        <source>Past record %1 of %2: that record alone</source>
        <translation>Frühere Aufzeichnung %1 von %2: diese Aufzeichnung allein</translation>
    </message>
    <message>
        <source>Past record %1 of %2: that record alone, no average, no interval</source>
        <translation>Frühere Aufzeichnung %1 von %2: diese Aufzeichnung allein, ohne Mittelung, ohne Intervall</translation>
    </message>
    <message>
        <source>Past record %1</source>
        <translation>Frühere Aufzeichnung %1</translation>
    </message>
</context>
</TS>
