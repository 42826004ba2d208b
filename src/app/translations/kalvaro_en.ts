<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>kalvaro::AnalysisMenu</name>
    <message>
        <source>Analysis</source>
        <translation>Analysis</translation>
    </message>
    <message>
        <source>dB view</source>
        <translation>dB view</translation>
    </message>
    <message>
        <source>20 dB/div</source>
        <translation>20 dB/div</translation>
    </message>
    <message>
        <source>Window</source>
        <translation>Window</translation>
    </message>
    <message>
        <source>Snap markers to peaks</source>
        <translation>Snap markers to peaks</translation>
    </message>
    <message>
        <source>Remove markers</source>
        <translation>Remove markers</translation>
    </message>
    <message>
        <source>Measurements</source>
        <translation>Measurements</translation>
    </message>
    <message>
        <source>Averaging</source>
        <translation>Averaging</translation>
    </message>
    <message>
        <source>Clear average</source>
        <translation>Clear average</translation>
    </message>
    <message>
        <source>Export spectrum...</source>
        <translation>Export spectrum...</translation>
    </message>
    <message>
        <source>Units</source>
        <translation>Units</translation>
    </message>
    <message>
        <source>Vertical settings...</source>
        <translation>Vertical settings...</translation>
    </message>
</context>
<context>
    <name>kalvaro::Captions</name>
    <message>
        <source>Rectangular</source>
        <translation>Rectangular</translation>
    </message>
    <message>
        <source>Hann</source>
        <translation>Hann</translation>
    </message>
    <message>
        <source>Flat top</source>
        <translation>Flat top</translation>
    </message>
    <message>
        <source>Blackman-Harris</source>
        <translation>Blackman-Harris</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>Off</translation>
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
        <translation>Exponential</translation>
    </message>
    <message>
        <source>Max hold</source>
        <translation>Max hold</translation>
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
        <translation>dBm into 50 ohm</translation>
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
        <translation>Printer setup</translation>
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
        <translation>above the band: %1 %2</translation>
    </message>
    <message>
        <source>bin value %1</source>
        <translation>bin value %1</translation>
    </message>
    <message>
        <source>beyond the plotted span</source>
        <translation>beyond the plotted span</translation>
    </message>
    <message>
        <source>above the span: %1 %2</source>
        <translation>above the span: %1 %2</translation>
    </message>
    <message>
        <source>%1, drawn at %2</source>
        <translation>%1, drawn at %2</translation>
    </message>
    <message>
        <source>H%1 alias %2 dBc</source>
        <translation>H%1 alias %2 dBc</translation>
    </message>
    <message>
        <source>H%1 %2 dBc</source>
        <translation>H%1 %2 dBc</translation>
    </message>
    <message>
        <source>another timebase: no Δ</source>
        <translation>another timebase: no Δ</translation>
    </message>
    <message>
        <source>another window: no Δ</source>
        <translation>another window: no Δ</translation>
    </message>
    <message>
        <source>outside the reference</source>
        <translation>outside the reference</translation>
    </message>
    <message>
        <source>outside the span</source>
        <translation>outside the span</translation>
    </message>
    <message>
        <source>%1 window</source>
        <translation>%1 window</translation>
    </message>
    <message>
        <source>%1 per bin</source>
        <translation>%1 per bin</translation>
    </message>
    <message>
        <source>kept in %1</source>
        <translation>kept in %1</translation>
    </message>
    <message>
        <source>Reference %1</source>
        <translation>Reference %1</translation>
    </message>
    <message>
        <source>References %1</source>
        <translation>References %1</translation>
    </message>
    <message>
        <source>%1 (drawn in the dB view)</source>
        <translation>%1 (drawn in the dB view)</translation>
    </message>
</context>
<context>
    <name>kalvaro::Figures</name>
    <message>
        <source>%1 invalid</source>
        <translation>%1 invalid</translation>
    </message>
    <message>
        <source>%1 not applicable (two tones)</source>
        <translation>%1 not applicable (two tones)</translation>
    </message>
    <message>
        <source>%1 not defined under max hold</source>
        <translation>%1 not defined under max hold</translation>
    </message>
    <message>
        <source>%1 bits</source>
        <translation>%1 bits</translation>
    </message>
    <message>
        <source>no harmonic 2..10 clear of the fundamental, DC and Nyquist to measure</source>
        <translation>no harmonic 2..10 clear of the fundamental, DC and Nyquist to measure</translation>
    </message>
    <message>
        <source>no other peak above DC</source>
        <translation>no other peak above DC</translation>
    </message>
    <message>
        <source>clipping: the record touches 0 or 255; all figures invalid</source>
        <translation>clipping: the record touches 0 or 255; all figures invalid</translation>
    </message>
    <message>
        <source>leakage: the fundamental at %1 lies %2 bins off the grid; %3</source>
        <translation>leakage: the fundamental at %1 lies %2 bins off the grid; %3</translation>
    </message>
    <message>
        <source>%1 would help</source>
        <translation>%1 would help</translation>
    </message>
    <message>
        <source>no window that takes this offset keeps it clear of DC; a slower timebase (more periods in the record) would help</source>
        <translation>no window that takes this offset keeps it clear of DC; a slower timebase (more periods in the record) would help</translation>
    </message>
    <message>
        <source>strong content above the plot&apos;s span at %1</source>
        <translation>strong content above the plot&apos;s span at %1</translation>
    </message>
    <message>
        <source>content near the Nyquist frequency at %1: possible aliasing</source>
        <translation>content near the Nyquist frequency at %1: possible aliasing</translation>
    </message>
    <message>
        <source>near DC: the fundamental at %1 lies %2 bins from DC, where this window mixes it with DC; all figures invalid; a slower timebase (more periods in the record) would help</source>
        <translation>near DC: the fundamental at %1 lies %2 bins from DC, where this window mixes it with DC; all figures invalid; a slower timebase (more periods in the record) would help</translation>
    </message>
    <message>
        <source>close harmonics: the harmonics of the fundamental at %1 lie %2 bins apart, within this window&apos;s main lobes of each other; THD, THD+N, SINAD and ENOB not measured; %3</source>
        <translation>close harmonics: the harmonics of the fundamental at %1 lie %2 bins apart, within this window&apos;s main lobes of each other; THD, THD+N, SINAD and ENOB not measured; %3</translation>
    </message>
    <message>
        <source>%1 or a slower timebase (more periods in the record) would help</source>
        <translation>%1 or a slower timebase (more periods in the record) would help</translation>
    </message>
    <message>
        <source>a slower timebase (more periods in the record) would help</source>
        <translation>a slower timebase (more periods in the record) would help</translation>
    </message>
    <message>
        <source>harmonic h%1 folds onto the fundamental</source>
        <translation>harmonic h%1 folds onto the fundamental</translation>
    </message>
    <message>
        <source>harmonic h%1 folds onto the fundamental at %2: sampling puts it within this window&apos;s main lobes of the fundamental; THD, THD+N, SINAD, ENOB and SFDR not measured; another timebase would help</source>
        <translation>harmonic h%1 folds onto the fundamental at %2: sampling puts it within this window&apos;s main lobes of the fundamental; THD, THD+N, SINAD, ENOB and SFDR not measured; another timebase would help</translation>
    </message>
    <message>
        <source>: INVALID (near Nyquist)</source>
        <translation>: INVALID (near Nyquist)</translation>
    </message>
    <message>
        <source>: no tone found</source>
        <translation>: no tone found</translation>
    </message>
    <message>
        <source>near Nyquist: the fundamental at %1 lies %2 bins below the Nyquist frequency, where this window mixes it with its mirror image; all figures invalid; a faster timebase (a higher sample rate) would help</source>
        <translation>near Nyquist: the fundamental at %1 lies %2 bins below the Nyquist frequency, where this window mixes it with its mirror image; all figures invalid; a faster timebase (a higher sample rate) would help</translation>
    </message>
    <message>
        <source>no tone found: no component stands %1 dB above the noise; noise %2 dBFS RMS, %3 dBFS/Hz</source>
        <translation>no tone found: no component stands %1 dB above the noise; noise %2 dBFS RMS, %3 dBFS/Hz</translation>
    </message>
    <message>
        <source>the harmonics lie within this window&apos;s main lobes of each other</source>
        <translation>the harmonics lie within this window&apos;s main lobes of each other</translation>
    </message>
    <message>
        <source>two tones: %1 and %2 within %3 dB; single-tone figures not applicable, intermodulation shown</source>
        <translation>two tones: %1 and %2 within %3 dB; single-tone figures not applicable, intermodulation shown</translation>
    </message>
    <message>
        <source>single record</source>
        <translation>single record</translation>
    </message>
    <message>
        <source>records identical: no spread to estimate</source>
        <translation>records identical: no spread to estimate</translation>
    </message>
    <message>
        <source>(%1 records)</source>
        <translation>(%1 records)</translation>
    </message>
    <message>
        <source>: INVALID (clipping)</source>
        <translation>: INVALID (clipping)</translation>
    </message>
    <message>
        <source>: INVALID (near DC)</source>
        <translation>: INVALID (near DC)</translation>
    </message>
    <message>
        <source>: no figures</source>
        <translation>: no figures</translation>
    </message>
    <message>
        <source>warning: %1</source>
        <translation>warning: %1</translation>
    </message>
    <message>
        <source>fundamental %1</source>
        <translation>fundamental %1</translation>
    </message>
    <message>
        <source>tone %1</source>
        <translation>tone %1</translation>
    </message>
    <message>
        <source>- (falls on DC, Nyquist or a tone)</source>
        <translation>- (falls on DC, Nyquist or a tone)</translation>
    </message>
    <message>
        <source>invalid</source>
        <translation>invalid</translation>
    </message>
    <message>
        <source>mean %1</source>
        <translation>mean %1</translation>
    </message>
    <message>
        <source>peaks:</source>
        <translation>peaks:</translation>
    </message>
    <message>
        <source>aliased</source>
        <translation>aliased</translation>
    </message>
    <message>
        <source>beyond the plotted span</source>
        <translation>beyond the plotted span</translation>
    </message>
    <message>
        <source>signal changed: new fundamental at %1 (was %2); history restarted</source>
        <translation>signal changed: new fundamental at %1 (was %2); history restarted</translation>
    </message>
    <message>
        <source>signal changed: %1 stepped from %2 dB to %3 dB; history restarted</source>
        <translation>signal changed: %1 stepped from %2 dB to %3 dB; history restarted</translation>
    </message>
    <message>
        <source>the fundamental</source>
        <translation>the fundamental</translation>
    </message>
    <message>
        <source>note: %1</source>
        <translation>note: %1</translation>
    </message>
    <message>
        <source>warning of an earlier record: %1</source>
        <translation>warning of an earlier record: %1</translation>
    </message>
    <message>
        <source>measured under the %1 window</source>
        <translation>measured under the %1 window</translation>
    </message>
</context>
<context>
    <name>kalvaro::LevelAxisControl</name>
    <message>
        <source>Level</source>
        <translation>Level</translation>
    </message>
    <message>
        <source>Auto level</source>
        <translation>Auto level</translation>
    </message>
</context>
<context>
    <name>kalvaro::MarkerTools</name>
    <message>
        <source>Marker to peak</source>
        <translation>Marker to peak</translation>
    </message>
    <message>
        <source>Next peak left</source>
        <translation>Next peak left</translation>
    </message>
    <message>
        <source>Next peak right</source>
        <translation>Next peak right</translation>
    </message>
    <message>
        <source>Harmonic markers</source>
        <translation>Harmonic markers</translation>
    </message>
    <message>
        <source>Marker table</source>
        <translation>Marker table</translation>
    </message>
    <message>
        <source>Markers</source>
        <translation>Markers</translation>
    </message>
    <message>
        <source>Marker</source>
        <translation>Marker</translation>
    </message>
    <message>
        <source>Frequency</source>
        <translation>Frequency</translation>
    </message>
    <message>
        <source>Level</source>
        <translation>Level</translation>
    </message>
    <message>
        <source>H%1 alias</source>
        <translation>H%1 alias</translation>
    </message>
</context>
<context>
    <name>kalvaro::MeasurementControl</name>
    <message>
        <source>wake-up</source>
        <translation>wake-up</translation>
    </message>
    <message>
        <source>channel 1</source>
        <translation>channel 1</translation>
    </message>
    <message>
        <source>channel 2</source>
        <translation>channel 2</translation>
    </message>
    <message>
        <source>status</source>
        <translation>status</translation>
    </message>
    <message>
        <source>release</source>
        <translation>release</translation>
    </message>
    <message>
        <source>Start, Mode, Load, Port and the options wait</source>
        <translation>Start, Mode, Load, Port and the options wait</translation>
    </message>
    <message>
        <source>the rest of the cancelled answer passes: %1 bytes</source>
        <translation>the rest of the cancelled answer passes: %1 bytes</translation>
    </message>
    <message>
        <source>request %1 of %2, %3: %4 of %5 bytes</source>
        <translation>request %1 of %2, %3: %4 of %5 bytes</translation>
    </message>
    <message>
        <source>, waiting %1 s</source>
        <translation>, waiting %1 s</translation>
    </message>
    <message>
        <source>%1 measurement, %2 per second</source>
        <translation>%1 measurement, %2 per second</translation>
    </message>
    <message>
        <source>%1 measurements, %2 per second</source>
        <translation>%1 measurements, %2 per second</translation>
    </message>
    <message>
        <source>Run: starting</source>
        <translation>Run: starting</translation>
    </message>
    <message>
        <source>Esc stops</source>
        <translation>Esc stops</translation>
    </message>
    <message>
        <source>Stopping the run ...</source>
        <translation>Stopping the run ...</translation>
    </message>
    <message>
        <source>Cancelling ...</source>
        <translation>Cancelling ...</translation>
    </message>
    <message>
        <source> · Esc stops</source>
        <translation> · Esc stops</translation>
    </message>
    <message>
        <source> · Esc cancels; </source>
        <translation> · Esc cancels; </translation>
    </message>
    <message>
        <source>Run: %1</source>
        <translation>Run: %1</translation>
    </message>
    <message>
        <source>Run ended: %1</source>
        <translation>Run ended: %1</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Run</source>
        <translation>Run</translation>
    </message>
    <message>
        <source>misst fortlaufend, bis Stop gedrückt wird</source>
        <translation>Measures continuously until Stop is pressed</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>bricht die laufende Messung ab (Esc)</source>
        <translation>Cancels the running measurement (Esc)</translation>
    </message>
</context>
<context>
    <name>kalvaro::MeasurementsPanel</name>
    <message>
        <source>Measurements</source>
        <translation>Measurements</translation>
    </message>
</context>
<context>
    <name>kalvaro::Messages</name>
    <message>
        <source>Oszilloskop reagiert nicht</source>
        <translation>The oscilloscope does not respond</translation>
    </message>
    <message>
        <source>Unvollständige Antwort vom Oszilloskop</source>
        <translation>Incomplete answer from the oscilloscope</translation>
    </message>
    <message>
        <source>Kommunikationsfehler</source>
        <translation>Communication error</translation>
    </message>
    <message>
        <source>Unable to open com port</source>
        <translation>Unable to open com port</translation>
    </message>
    <message>
        <source>SetCommState function failed</source>
        <translation>SetCommState function failed</translation>
    </message>
    <message>
        <source>PurgeComm function failed</source>
        <translation>PurgeComm function failed</translation>
    </message>
    <message>
        <source>WriteFile function failed</source>
        <translation>WriteFile function failed</translation>
    </message>
    <message>
        <source>ReadFile function failed</source>
        <translation>ReadFile function failed</translation>
    </message>
    <message>
        <source>Com port is not open</source>
        <translation>Com port is not open</translation>
    </message>
    <message>
        <source>Failed to store settings</source>
        <translation>Failed to store settings</translation>
    </message>
    <message>
        <source>Failed to load settings</source>
        <translation>Failed to load settings</translation>
    </message>
    <message>
        <source>The port is busy with a measurement; cancel it first</source>
        <translation>The port is busy with a measurement; cancel it first</translation>
    </message>
    <message>
        <source>The serial port has been shut down</source>
        <translation>The serial port has been shut down</translation>
    </message>
    <message>
        <source> (win error code: </source>
        <translation> (win error code: </translation>
    </message>
    <message>
        <source>Could not open %1: %2</source>
        <translation>Could not open %1: %2</translation>
    </message>
    <message>
        <source>Could not save %1: %2</source>
        <translation>Could not save %1: %2</translation>
    </message>
    <message>
        <source>Could not read %1: %2</source>
        <translation>Could not read %1: %2</translation>
    </message>
    <message>
        <source>%1 is too short for a waveform file: it holds %2 bytes, a waveform file holds %3.</source>
        <translation>%1 is too short for a waveform file: it holds %2 bytes, a waveform file holds %3.</translation>
    </message>
    <message>
        <source>a named pipe, not a file</source>
        <translation>a named pipe, not a file</translation>
    </message>
    <message>
        <source>a device, not a file</source>
        <translation>a device, not a file</translation>
    </message>
    <message>
        <source>a socket, not a file</source>
        <translation>a socket, not a file</translation>
    </message>
    <message>
        <source>not a regular file</source>
        <translation>not a regular file</translation>
    </message>
    <message>
        <source>not a text file</source>
        <translation>not a text file</translation>
    </message>
    <message>
        <source>the folder could not be created</source>
        <translation>the folder could not be created</translation>
    </message>
    <message>
        <source>the file system cannot set room aside for the new bytes; the old file is left as it was</source>
        <translation>the file system cannot set room aside for the new bytes; the old file is left as it was</translation>
    </message>
    <message>
        <source>larger than %1 bytes, the most this file may hold</source>
        <translation>larger than %1 bytes, the most this file may hold</translation>
    </message>
    <message>
        <source>Could not write %1: %2</source>
        <translation>Could not write %1: %2</translation>
    </message>
</context>
<context>
    <name>kalvaro::PlotHand</name>
    <message>
        <source>Channel 1</source>
        <translation>Channel 1</translation>
    </message>
    <message>
        <source>Channel 2</source>
        <translation>Channel 2</translation>
    </message>
    <message>
        <source>Channel 1 - 2</source>
        <translation>Channel 1 - 2</translation>
    </message>
    <message>
        <source>Channel</source>
        <translation>Channel</translation>
    </message>
    <message>
        <source>Figure</source>
        <translation>Figure</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>Value</translation>
    </message>
    <message>
        <source>Mean</source>
        <translation>Mean</translation>
    </message>
    <message>
        <source>95 % interval</source>
        <translation>95 % interval</translation>
    </message>
    <message>
        <source>fundamental</source>
        <translation>fundamental</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>Copy tables</source>
        <translation>Copy tables</translation>
    </message>
    <message>
        <source>Copy plot</source>
        <translation>Copy plot</translation>
    </message>
</context>
<context>
    <name>kalvaro::ReferenceMenu</name>
    <message>
        <source>There is no reference to save.</source>
        <translation>There is no reference to save.</translation>
    </message>
    <message>
        <source>Save references</source>
        <translation>Save references</translation>
    </message>
    <message>
        <source>Load reference</source>
        <translation>Load reference</translation>
    </message>
    <message>
        <source>References</source>
        <translation>References</translation>
    </message>
    <message>
        <source>Store reference</source>
        <translation>Store reference</translation>
    </message>
    <message>
        <source>Save references...</source>
        <translation>Save references...</translation>
    </message>
    <message>
        <source>Load reference...</source>
        <translation>Load reference...</translation>
    </message>
    <message>
        <source>Clear references</source>
        <translation>Clear references</translation>
    </message>
    <message>
        <source>There is no spectrum to keep as a reference yet.</source>
        <translation>There is no spectrum to keep as a reference yet.</translation>
    </message>
    <message>
        <source>Could not open &quot;%1&quot;: %2</source>
        <translation>Could not open &quot;%1&quot;: %2</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is no spectrum table: %2</source>
        <translation>&quot;%1&quot; is no spectrum table: %2</translation>
    </message>
    <message>
        <source>The references have different bins (another timebase or span): save them apart, each alone.</source>
        <translation>The references have different bins (another timebase or span): save them apart, each alone.</translation>
    </message>
    <message>
        <source>No such file or directory</source>
        <translation>No such file or directory</translation>
    </message>
</context>
<context>
    <name>kalvaro::Report</name>
    <message>
        <source>Date: %1</source>
        <translation>Date: %1</translation>
    </message>
    <message>
        <source>Source: %1</source>
        <translation>Source: %1</translation>
    </message>
    <message>
        <source>Markers: none</source>
        <translation>Markers: none</translation>
    </message>
    <message>
        <source>Markers:</source>
        <translation>Markers:</translation>
    </message>
    <message>
        <source>Measurements: none shown</source>
        <translation>Measurements: none shown</translation>
    </message>
    <message>
        <source>Kalvaro spectrum report</source>
        <translation>Kalvaro spectrum report</translation>
    </message>
    <message>
        <source>Legend:</source>
        <translation>Legend:</translation>
    </message>
    <message>
        <source>Limits:</source>
        <translation>Limits:</translation>
    </message>
    <message>
        <source>%1 (continued)</source>
        <translation>%1 (continued)</translation>
    </message>
    <message>
        <source>Time view</source>
        <translation>Time view</translation>
    </message>
    <message>
        <source>%1: waterfall</source>
        <translation>%1: waterfall</translation>
    </message>
</context>
<context>
    <name>kalvaro::Serial</name>
    <message>
        <source>No such file or directory</source>
        <translation>No such file or directory</translation>
    </message>
    <message>
        <source>Permission denied</source>
        <translation>Permission denied</translation>
    </message>
    <message>
        <source>Operation not permitted</source>
        <translation>Operation not permitted</translation>
    </message>
    <message>
        <source>Device or resource busy</source>
        <translation>Device or resource busy</translation>
    </message>
    <message>
        <source>Inappropriate ioctl for device</source>
        <translation>Inappropriate ioctl for device</translation>
    </message>
    <message>
        <source>Input/output error</source>
        <translation>Input/output error</translation>
    </message>
    <message>
        <source>No such device or address</source>
        <translation>No such device or address</translation>
    </message>
    <message>
        <source>No such device</source>
        <translation>No such device</translation>
    </message>
    <message>
        <source>Bad file descriptor</source>
        <translation>Bad file descriptor</translation>
    </message>
    <message>
        <source>Invalid argument</source>
        <translation>Invalid argument</translation>
    </message>
    <message>
        <source>Connection timed out</source>
        <translation>Connection timed out</translation>
    </message>
    <message>
        <source>Is a directory</source>
        <translation>Is a directory</translation>
    </message>
    <message>
        <source>Resource temporarily unavailable</source>
        <translation>Resource temporarily unavailable</translation>
    </message>
    <message>
        <source>1.5 stop bits are not available on this system</source>
        <translation>1.5 stop bits are not available on this system</translation>
    </message>
    <message>
        <source>this combination of flow control fields is not available on this system</source>
        <translation>this combination of flow control fields is not available on this system</translation>
    </message>
    <message>
        <source>the line speed must be at least 1 bit per second</source>
        <translation>the line speed must be at least 1 bit per second</translation>
    </message>
    <message>
        <source>Cannot open %1: %2. Is your user a member of the group &quot;dialout&quot;? (sudo adduser $USER dialout, then log in again)</source>
        <translation>Cannot open %1: %2. Is your user a member of the group &quot;dialout&quot;? (sudo adduser $USER dialout, then log in again)</translation>
    </message>
    <message>
        <source>Cannot open %1: %2. Is another program using the port?</source>
        <translation>Cannot open %1: %2. Is another program using the port?</translation>
    </message>
    <message>
        <source>Cannot open %1: %2. It is not a serial port; check the port name in &quot;Setup&quot; &gt; &quot;Port&quot;.</source>
        <translation>Cannot open %1: %2. It is not a serial port; check the port name in &quot;Setup&quot; &gt; &quot;Port&quot;.</translation>
    </message>
    <message>
        <source>Cannot open %1: %2. Check the port name in &quot;Setup&quot; &gt; &quot;Port&quot;.</source>
        <translation>Cannot open %1: %2. Check the port name in &quot;Setup&quot; &gt; &quot;Port&quot;.</translation>
    </message>
    <message>
        <source>Cannot set up the line on %1: %2. Check the settings in &quot;Setup&quot; &gt; &quot;Port&quot;.</source>
        <translation>Cannot set up the line on %1: %2. Check the settings in &quot;Setup&quot; &gt; &quot;Port&quot;.</translation>
    </message>
    <message>
        <source>Cannot clear the buffers of %1: %2. Is the oscilloscope connected and switched on?</source>
        <translation>Cannot clear the buffers of %1: %2. Is the oscilloscope connected and switched on?</translation>
    </message>
    <message>
        <source>Cannot write to %1: %2. Is the oscilloscope connected and switched on?</source>
        <translation>Cannot write to %1: %2. Is the oscilloscope connected and switched on?</translation>
    </message>
    <message>
        <source>Cannot read from %1: %2. Is the oscilloscope connected and switched on?</source>
        <translation>Cannot read from %1: %2. Is the oscilloscope connected and switched on?</translation>
    </message>
    <message>
        <source>The serial port is not open. Check the port name in &quot;Setup&quot; &gt; &quot;Port&quot;.</source>
        <translation>The serial port is not open. Check the port name in &quot;Setup&quot; &gt; &quot;Port&quot;.</translation>
    </message>
    <message>
        <source>No answer from the oscilloscope on %1 at %2 baud. Is it switched on and in the digital storage mode? Check the cable and the baud rate (&quot;Setup&quot; &gt; &quot;Port&quot;).</source>
        <translation>No answer from the oscilloscope on %1 at %2 baud. Is it switched on and in the digital storage mode? Check the cable and the baud rate (&quot;Setup&quot; &gt; &quot;Port&quot;).</translation>
    </message>
    <message>
        <source>Wrong answer from the oscilloscope on %1 at %2 baud: it answered the wake-up with the bytes %3, which do not end in LF (0A). Check the baud rate and the other line settings (&quot;Setup&quot; &gt; &quot;Port&quot;).</source>
        <translation>Wrong answer from the oscilloscope on %1 at %2 baud: it answered the wake-up with the bytes %3, which do not end in LF (0A). Check the baud rate and the other line settings (&quot;Setup&quot; &gt; &quot;Port&quot;).</translation>
    </message>
</context>
<context>
    <name>kalvaro::SpanControl</name>
    <message>
        <source>Span</source>
        <translation>Span</translation>
    </message>
    <message>
        <source>Standard span</source>
        <translation>Standard span</translation>
    </message>
    <message>
        <source>Full span</source>
        <translation>Full span</translation>
    </message>
    <message>
        <source>Reset zoom</source>
        <translation>Reset zoom</translation>
    </message>
</context>
<context>
    <name>kalvaro::TComSetupFrm</name>
    <message>
        <source>Setup</source>
        <translation>Setup</translation>
    </message>
    <message>
        <source> Settings </source>
        <translation> Settings </translation>
    </message>
    <message>
        <source>Port</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>Baud rate</source>
        <translation>Baud rate</translation>
    </message>
    <message>
        <source>Data bits</source>
        <translation>Data bits</translation>
    </message>
    <message>
        <source>Stop bits</source>
        <translation>Stop bits</translation>
    </message>
    <message>
        <source>Parity</source>
        <translation>Parity</translation>
    </message>
    <message>
        <source>Flow control</source>
        <translation>Flow control</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>kalvaro::TSpec</name>
    <message>
        <source>Scope bitte im Digitalmode betreiben</source>
        <translation>Please run the oscilloscope in digital mode</translation>
    </message>
    <message>
        <source>Falscher Scope-Mode</source>
        <translation>Wrong oscilloscope mode</translation>
    </message>
    <message>
        <source>Could not print on &quot;%1&quot;.</source>
        <translation>Could not print on &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>!! file save ERROR !!</source>
        <translation>!! file save ERROR !!</translation>
    </message>
    <message>
        <source>no channel 1 captured yet: the file holds zeros</source>
        <translation>no channel 1 captured yet: the file holds zeros</translation>
    </message>
    <message>
        <source> (the last channel 1 record, not the channel 2 record shown)</source>
        <translation> (the last channel 1 record, not the channel 2 record shown)</translation>
    </message>
    <message>
        <source>Oszi file</source>
        <translation>Oscilloscope file</translation>
    </message>
    <message>
        <source>!! file load ERROR !!</source>
        <translation>!! file load ERROR !!</translation>
    </message>
    <message>
        <source>channel 1 loaded from %1</source>
        <translation>channel 1 loaded from %1</translation>
    </message>
    <message>
        <source>file %1</source>
        <translation>file %1</translation>
    </message>
    <message>
        <source>There is no spectrum to export yet.</source>
        <translation>There is no spectrum to export yet.</translation>
    </message>
    <message>
        <source>Export spectrum</source>
        <translation>Export spectrum</translation>
    </message>
    <message>
        <source>Could not write &quot;%1&quot;: %2</source>
        <translation>Could not write &quot;%1&quot;: %2</translation>
    </message>
    <message>
        <source>%1: %2 record</source>
        <translation>%1: %2 record</translation>
    </message>
    <message>
        <source>%1: %2 records</source>
        <translation>%1: %2 records</translation>
    </message>
    <message>
        <source>No record analysed yet.</source>
        <translation>No record analysed yet.</translation>
    </message>
    <message>
        <source>Channel 1</source>
        <translation>Channel 1</translation>
    </message>
    <message>
        <source>Channel 2</source>
        <translation>Channel 2</translation>
    </message>
    <message>
        <source>Channel 1 - 2</source>
        <translation>Channel 1 - 2</translation>
    </message>
    <message>
        <source>port %1, %2 baud</source>
        <translation>port %1, %2 baud</translation>
    </message>
    <message>
        <source>channel 1 of the measurement at %1</source>
        <translation>channel 1 of the measurement at %1</translation>
    </message>
    <message>
        <source>nothing measured or loaded yet</source>
        <translation>nothing measured or loaded yet</translation>
    </message>
    <message>
        <source>Timebase: code %1, %2; bin width %3</source>
        <translation>Timebase: code %1, %2; bin width %3</translation>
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
        <translation>on</translation>
    </message>
    <message>
        <source>off</source>
        <translation>off</translation>
    </message>
    <message>
        <source>Mode: %1; Setup: Input-AVR %2, remove DC %3, high pass filter %4</source>
        <translation>Mode: %1; Setup: Input-AVR %2, remove DC %3, high pass filter %4</translation>
    </message>
    <message>
        <source>Window: %1</source>
        <translation>Window: %1</translation>
    </message>
    <message>
        <source>Averaging: %1</source>
        <translation>Averaging: %1</translation>
    </message>
    <message>
        <source>Span: %1 to %2 (bins %3 to %4)</source>
        <translation>Span: %1 to %2 (bins %3 to %4)</translation>
    </message>
    <message>
        <source>View: %1</source>
        <translation>View: %1</translation>
    </message>
    <message>
        <source>dB, %1 dB/div</source>
        <translation>dB, %1 dB/div</translation>
    </message>
    <message>
        <source>linear, automatic amplitude (AAR)</source>
        <translation>linear, automatic amplitude (AAR)</translation>
    </message>
    <message>
        <source>linear, amplitude %1</source>
        <translation>linear, amplitude %1</translation>
    </message>
    <message>
        <source>Left marker (L)</source>
        <translation>Left marker (L)</translation>
    </message>
    <message>
        <source>Right marker (R)</source>
        <translation>Right marker (R)</translation>
    </message>
    <message>
        <source>Readout: %1</source>
        <translation>Readout: %1</translation>
    </message>
    <message>
        <source>There is no spectrum to report yet.</source>
        <translation>There is no spectrum to report yet.</translation>
    </message>
    <message>
        <source>Export report (PDF)</source>
        <translation>Export report (PDF)</translation>
    </message>
    <message>
        <source>Could not write &quot;%1&quot;.</source>
        <translation>Could not write &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>Mausklick zur Frequenzmessung</source>
        <translation>Click to measure a frequency</translation>
    </message>
    <message>
        <source>manuelle Amplitudenregelung</source>
        <translation>Manual amplitude control</translation>
    </message>
    <message>
        <source>Ende</source>
        <translation>End</translation>
    </message>
    <message>
        <source>Programm beenden</source>
        <translation>Quit the program</translation>
    </message>
    <message>
        <source>AAR</source>
        <translation>AAR</translation>
    </message>
    <message>
        <source>Amplitudenautomatik</source>
        <translation>Automatic amplitude</translation>
    </message>
    <message>
        <source>Mode</source>
        <translation>Mode</translation>
    </message>
    <message>
        <source>Kanalauswahl</source>
        <translation>Channel selection</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Start der FFT</source>
        <translation>Start the FFT</translation>
    </message>
    <message>
        <source>File</source>
        <translation>File</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Load</source>
        <translation>Load</translation>
    </message>
    <message>
        <source>Print</source>
        <translation>Print</translation>
    </message>
    <message>
        <source>End</source>
        <translation>End</translation>
    </message>
    <message>
        <source>Setup</source>
        <translation>Setup</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>Input-AVR</source>
        <translation>Input-AVR</translation>
    </message>
    <message>
        <source>remove DC</source>
        <translation>remove DC</translation>
    </message>
    <message>
        <source>high pass filter</source>
        <translation>high pass filter</translation>
    </message>
    <message>
        <source>Printer</source>
        <translation>Printer</translation>
    </message>
    <message>
        <source>Print report...</source>
        <translation>Print report...</translation>
    </message>
    <message>
        <source>Export report (PDF)...</source>
        <translation>Export report (PDF)...</translation>
    </message>
    <message>
        <source>Reset view</source>
        <translation>Reset view</translation>
    </message>
    <message>
        <source>Texts</source>
        <translation>Texts</translation>
    </message>
    <message>
        <source>Original texts</source>
        <translation>Original texts</translation>
    </message>
    <message>
        <source>Linear view: channel 1&apos;s spectrum less channel 2&apos;s, bin by bin (below the zero line where channel 2 is stronger). dB view: the spectrum of the difference signal, channel 1 minus channel 2, sample by sample.</source>
        <translation>Linear view: channel 1&apos;s spectrum less channel 2&apos;s, bin by bin (below the zero line where channel 2 is stronger). dB view: the spectrum of the difference signal, channel 1 minus channel 2, sample by sample.</translation>
    </message>
    <message>
        <source>Name folded content</source>
        <translation>Name folded content</translation>
    </message>
    <message>
        <source>Vertical: %1</source>
        <translation>Vertical: %1</translation>
    </message>
    <message>
        <source>Fundamental %1, %2</source>
        <translation>Fundamental %1, %2</translation>
    </message>
    <message>
        <source>Noise %1</source>
        <translation>Noise %1</translation>
    </message>
    <message>
        <source>DC %1</source>
        <translation>DC %1</translation>
    </message>
    <message>
        <source>%1: %2 bytes, the first %3 used</source>
        <translation>%1: %2 bytes, the first %3 used</translation>
    </message>
    <message>
        <source>Reference %1</source>
        <translation>Reference %1</translation>
    </message>
    <message>
        <source>an exchange is running; let it end or cancel it first</source>
        <translation>an exchange is running; let it end or cancel it first</translation>
    </message>
    <message>
        <source>cancelled</source>
        <translation>cancelled</translation>
    </message>
    <message>
        <source>CH%1 at %2</source>
        <translation>CH%1 at %2</translation>
    </message>
    <message>
        <source>levels in V, %1 a row from %2 at the top</source>
        <translation>levels in V, %1 a row from %2 at the top</translation>
    </message>
    <message>
        <source>dB, %1 dB/div from %2 dBFS at the top</source>
        <translation>dB, %1 dB/div from %2 dBFS at the top</translation>
    </message>
</context>
<context>
    <name>kalvaro::TimeViewDock</name>
    <message>
        <source>A click places marker A, a right click marker B.</source>
        <translation>A click places marker A, a right click marker B.</translation>
    </message>
    <message>
        <source>No record shown yet.</source>
        <translation>No record shown yet.</translation>
    </message>
    <message>
        <source>Time view</source>
        <translation>Time view</translation>
    </message>
    <message>
        <source>Window function in the time view</source>
        <translation>Window function in the time view</translation>
    </message>
    <message>
        <source>codes</source>
        <translation>codes</translation>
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
        <translation>Vertical settings</translation>
    </message>
    <message>
        <source>Volts/div</source>
        <translation>Volts/div</translation>
    </message>
    <message>
        <source>Probe</source>
        <translation>Probe</translation>
    </message>
    <message>
        <source>Codes/div</source>
        <translation>Codes/div</translation>
    </message>
    <message>
        <source>Coupling</source>
        <translation>Coupling</translation>
    </message>
    <message>
        <source>Calibrate from a known signal</source>
        <translation>Calibrate from a known signal</translation>
    </message>
    <message>
        <source>Channel</source>
        <translation>Channel</translation>
    </message>
    <message>
        <source>Square wave (calibrator)</source>
        <translation>Square wave (calibrator)</translation>
    </message>
    <message>
        <source>Sine</source>
        <translation>Sine</translation>
    </message>
    <message>
        <source>Signal</source>
        <translation>Signal</translation>
    </message>
    <message>
        <source>peak to peak</source>
        <translation>peak to peak</translation>
    </message>
    <message>
        <source>RMS</source>
        <translation>RMS</translation>
    </message>
    <message>
        <source>Value at the probe tip</source>
        <translation>Value at the probe tip</translation>
    </message>
    <message>
        <source>Calibrate</source>
        <translation>Calibrate</translation>
    </message>
    <message>
        <source>Put the known signal on the channel, set its volts/div above as on the oscilloscope (calibrated, no variable gain), press &quot;Start&quot;, then &quot;Calibrate&quot;.</source>
        <translation>Put the known signal on the channel, set its volts/div above as on the oscilloscope (calibrated, no variable gain), press &quot;Start&quot;, then &quot;Calibrate&quot;.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>calibrated</source>
        <translation>calibrated</translation>
    </message>
    <message>
        <source>default</source>
        <translation>default</translation>
    </message>
    <message>
        <source>%1 not calibrated: there is no record of it yet; press &quot;Start&quot; with the known signal on its input.</source>
        <translation>%1 not calibrated: there is no record of it yet; press &quot;Start&quot; with the known signal on its input.</translation>
    </message>
    <message>
        <source>%1 not calibrated: %2.</source>
        <translation>%1 not calibrated: %2.</translation>
    </message>
    <message>
        <source>%1 calibrated at %2/div: %3 codes/div (the record spans %4 codes peak to peak).</source>
        <translation>%1 calibrated at %2/div: %3 codes/div (the record spans %4 codes peak to peak).</translation>
    </message>
    <message>
        <source>Fetch record</source>
        <translation>Fetch record</translation>
    </message>
    <message>
        <source>Put the known signal on the channel, set its volts/div above as on the oscilloscope (calibrated, no variable gain), press &quot;Fetch record&quot;, then &quot;Calibrate&quot;.</source>
        <translation>Put the known signal on the channel, set its volts/div above as on the oscilloscope (calibrated, no variable gain), press &quot;Fetch record&quot;, then &quot;Calibrate&quot;.</translation>
    </message>
    <message>
        <source>Fetching a record of %1...</source>
        <translation>Fetching a record of %1...</translation>
    </message>
    <message>
        <source>No record fetched: %1</source>
        <translation>No record fetched: %1</translation>
    </message>
    <message>
        <source>Fetched %1 (for the calibration only). Now press &quot;Calibrate&quot;.</source>
        <translation>Fetched %1 (for the calibration only). Now press &quot;Calibrate&quot;.</translation>
    </message>
</context>
<context>
    <name>kalvaro::ViewSettings</name>
    <message>
        <source>a folder, not a file</source>
        <translation>a folder, not a file</translation>
    </message>
    <message>
        <source>not a text file</source>
        <translation>not a text file</translation>
    </message>
    <message>
        <source>View settings not used: %1</source>
        <translation>View settings not used: %1</translation>
    </message>
    <message>
        <source>%1: %2; the view starts as at first start</source>
        <translation>%1: %2; the view starts as at first start</translation>
    </message>
    <message>
        <source>not a settings file</source>
        <translation>not a settings file</translation>
    </message>
    <message>
        <source>cannot be read</source>
        <translation>cannot be read</translation>
    </message>
    <message>
        <source>View settings not taken: %1</source>
        <translation>View settings not taken: %1</translation>
    </message>
    <message>
        <source>%1: %2 not valid, left as at first start</source>
        <translation>%1: %2 not valid, left as at first start</translation>
    </message>
    <message>
        <source>%1; left as it is and not written over (%2)</source>
        <translation>%1; left as it is and not written over (%2)</translation>
    </message>
    <message>
        <source>%1; kept as %2</source>
        <translation>%1; kept as %2</translation>
    </message>
    <message>
        <source>View settings will not be kept: %1</source>
        <translation>View settings will not be kept: %1</translation>
    </message>
    <message>
        <source>the file there is kept</source>
        <translation>the file there is kept</translation>
    </message>
    <message>
        <source>no temporary folder</source>
        <translation>no temporary folder</translation>
    </message>
    <message>
        <source>the settings could not be put into words</source>
        <translation>the settings could not be put into words</translation>
    </message>
</context>
<context>
    <name>kalvaro::Volts</name>
    <message>
        <source>the known value must be a positive number of volts</source>
        <translation>the known value must be a positive number of volts</translation>
    </message>
    <message>
        <source>the record touches 0 or 255 (clipped): choose a larger volts/div</source>
        <translation>the record touches 0 or 255 (clipped): choose a larger volts/div</translation>
    </message>
    <message>
        <source>the record holds no tone</source>
        <translation>the record holds no tone</translation>
    </message>
    <message>
        <source>the record shows no square wave (no two levels)</source>
        <translation>the record shows no square wave (no two levels)</translation>
    </message>
    <message>
        <source>the signal spans %1 codes peak to peak, under the 20 needed: choose a smaller volts/div</source>
        <translation>the signal spans %1 codes peak to peak, under the 20 needed: choose a smaller volts/div</translation>
    </message>
</context>
<context>
    <name>kalvaro::WaterfallDock</name>
    <message>
        <source>Waterfall</source>
        <translation>Waterfall</translation>
    </message>
    <message>
        <source>Freeze</source>
        <translation>Freeze</translation>
    </message>
    <message>
        <source>Pause the waterfall while the spectrum runs on</source>
        <translation>Pause the waterfall while the spectrum runs on</translation>
    </message>
    <message>
        <source>Live</source>
        <translation>Live</translation>
    </message>
    <message>
        <source>Back to the live records (Escape)</source>
        <translation>Back to the live records (Escape)</translation>
    </message>
    <message>
        <source>Range by hand</source>
        <translation>Range by hand</translation>
    </message>
    <message>
        <source>The colours&apos; range from the two levels beside it; otherwise the level axis&apos;s</source>
        <translation>The colours&apos; range from the two levels beside it; otherwise the level axis&apos;s</translation>
    </message>
    <message>
        <source>Click a line to bring back its record; a right click puts the left marker there</source>
        <translation>Click a line to bring back its record; a right click puts the left marker there</translation>
    </message>
    <message>
        <source>Past record %1 of %2: that record alone</source>
        <translation>Past record %1 of %2: that record alone</translation>
    </message>
    <message>
        <source>Past record %1 of %2: that record alone, no average, no interval</source>
        <translation>Past record %1 of %2: that record alone, no average, no interval</translation>
    </message>
    <message>
        <source>Past record %1</source>
        <translation>Past record %1</translation>
    </message>
</context>
</TS>
