// "Analysis" > "References": "Store reference" keeps the shown spectrum of
// each shown channel (up to 4 references: a fifth replaces the oldest), named
// by the time and the channel; each reference has a check mark that shows or
// hides it; "Save references..." writes them as the exported spectrum table
// (the table "Export spectrum..." and kalvaro-export write), "Load
// reference..." reads such a table back (each channel of it a reference), and
// "Clear references" drops them all. Each reference keeps what it was made
// from (window, bin width, unit, channel, source, time) in the table's column
// lines and in the view settings. The dB view draws the shown references
// dashed and muted under the live traces.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "display/reference_traces.h"
#include "dsp/sound_spectrum.h"
#include "kalvaro/record.h"

class QAction;
class QMenu;
class QWidget;

namespace kalvaro {

class Instrument;

class DialogHost;

class ReferenceMenu : public QObject {
  Q_OBJECT
 public:
  // A channel shown now: its name in tables ("ch1"), trace colour and
  // spectrum (which names its window), the unit shown, and its record's
  // timebase code (its bin width) and source (the oscilloscope or a file, and
  // when it came in).
  struct Live {
    QString Channel;
    TColor Colour = 0;
    const SoundSpectrum* Spectrum = nullptr;
    LevelUnit Unit = LevelUnit::Dbfs;
    std::uint8_t TimebaseCode = 0;
    RecordSource Source;
  };
  using LiveFn = std::function<std::vector<Live>()>;
  // The channels an instrument draws now, named in `unit`.
  static std::vector<Live> LiveOf(const Instrument& instrument, LevelUnit unit);

  ReferenceMenu(QMenu* menu, QAction* before, DialogHost& dialogs, QWidget* window, LiveFn live);

  const std::vector<ReferenceTrace>& References() const { return references_; }
  // For the kept view settings: replaces the references.
  void SetReferences(std::vector<ReferenceTrace> references);
  // The references as the view settings keep them, one line each (name, bin
  // width, first bin, shown, colour, the magnitudes, then window, timebase
  // code, unit, channel, source and time); and back, false (and nothing
  // changed) when a line is not one of them. Lines of earlier versions, which
  // end at the magnitudes, are read as references of unknown origin.
  QStringList ToSettings() const;
  bool FromSettings(const QStringList& lines);

  // Every text again, in the language in use.
  void Retranslate();

  void Store();
  // Reads a table into references; false with the reason in `error`.
  bool LoadFile(const QString& path, QString* error);
  // Writes all references into one table; false with the reason in `error`.
  bool SaveFile(const QString& path, QString* error) const;
  void Clear();

  QMenu* Menu = nullptr;
  QAction* Store1 = nullptr;
  QAction* Save1 = nullptr;
  QAction* Load1 = nullptr;
  QAction* Clear1 = nullptr;

 signals:
  // The references or what is shown of them changed: draw again.
  void Changed();

 private:
  void Add(ReferenceTrace trace);
  void RebuildItems();

  DialogHost& dialogs_;
  QWidget* window_;
  LiveFn live_;
  std::vector<ReferenceTrace> references_;
  std::vector<QAction*> items_;
  QAction* itemsEnd_ = nullptr;
};

}  // namespace kalvaro
