// Markers that find things, in the "Analysis" menu: "Marker to peak" (the
// highest bin of the span shown), "Next peak left" / "Next peak right" (also
// Ctrl+Left / Ctrl+Right), "Harmonic markers" (the harmonics 2..10 of the
// fundamental with their levels in dBc, aliased ones marked) and the "Marker
// table" (each marker's frequency and level, the difference between them, and
// each against the references shown).
#pragma once

#include <QObject>
#include <functional>
#include <optional>
#include <vector>

#include "display/marker_readout.h"
#include "display/peak_markers.h"
#include "display/reference_traces.h"
#include "display/view_state.h"

class QAction;
class QDockWidget;
class QMainWindow;
class QMenu;
class QTableWidget;

namespace kalvaro {

struct Plot;

class MarkerTools : public QObject {
  Q_OBJECT
 public:
  // What the tools search: the levels of the first channel shown (dBFS by
  // bin in the dB view, the linear view's bin values otherwise), the bins
  // there are, and where the left marker goes.
  using Source = MarkerSearch;
  using SourceFn = std::function<std::optional<Source>()>;
  using PlaceFn = std::function<void(double bin)>;

  MarkerTools(QMenu* menu, QAction* before, QMainWindow* window, Plot& plot, SourceFn source,
              PlaceFn placeLeft);

  // The harmonics to mark in the dB view's picture (empty while "Harmonic
  // markers" is off or nothing is drawn).
  std::vector<HarmonicMark> Harmonics() const;
  // Draws the harmonic marks into the picture; call after the traces.
  void DrawInto(Plot& plot);
  // The table's rows from the markers' readings and the references.
  void UpdateTable(const std::optional<MarkerReading>& left,
                   const std::optional<MarkerReading>& right,
                   const std::vector<ReferenceTrace>& references, const QString& separator,
                   const LevelFormat& format = {});
  // The table's text, row by row, cells separated by tabs; empty while hidden
  // unless `hidden`.
  QString TableText(bool hidden = false) const;
  // The same after a header row, also while the table is hidden.
  QString TableRowsText() const;

  // Every text again, in the language in use.
  void Retranslate();

  void MarkerToPeak();
  // -1: left, +1: right.
  void NextPeak(int direction);

  QAction* MarkerToPeak1 = nullptr;
  QAction* NextPeakLeft1 = nullptr;
  QAction* NextPeakRight1 = nullptr;
  QAction* HarmonicMarkers1 = nullptr;
  QAction* MarkerTable1 = nullptr;
  QDockWidget* TablePanel = nullptr;

 signals:
  // "Harmonic markers" was switched: the picture must be drawn again.
  void HarmonicsToggled();

 private:
  // The bins the span shows, within the source's bins.
  std::pair<int, int> BinsShown(const Source& s) const;

  QMainWindow* window_;
  Plot& plot_;
  SourceFn source_;
  PlaceFn placeLeft_;
  QTableWidget* table_ = nullptr;
};

}  // namespace kalvaro
