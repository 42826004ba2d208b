// The dB view's span: the presets "Standard span" (bins 0..256, the start
// state) and "Full span" (0 to Nyquist, bin 1024), zoom by a drag over the
// plot and by the mouse wheel around the pointer, and "Reset zoom" back to
// the last preset. The linear view always shows the plot's own span. It also
// keeps the markers at their bins while the span changes under them.
#pragma once

#include <QObject>
#include <array>

#include "display/view_span.h"

class QAction;
class QMenu;

namespace kalvaro {

struct Plot;
class PlotView;

class SpanControl : public QObject {
  Q_OBJECT
 public:
  // Adds the "Span" menu to `menu` before `before` and listens to the plot's
  // drags and wheel.
  SpanControl(QMenu* menu, QAction* before, PlotView* view, Plot& plot, QObject* parent);

  // The span chosen for the dB view, in bins (for the view settings).
  double StartBin() const { return start_; }
  double StopBin() const { return stop_; }
  // Sets it, kept within 0..1024 and at least NarrowestSpanBins wide.
  void SetSpan(double startBin, double stopBin);
  // The preset "Reset zoom" returns to, ticked in the menu.
  bool FullPreset() const { return fullPreset_; }
  void SetFullPreset(bool full);

  // The span of the next picture: the chosen one in the dB view, the plot's
  // own in the linear view, on a plot of w x h pixels.
  ViewSpan Current(bool dbView, double binWidth, int w, int h, int dbPerDivision) const;
  // Every text again, in the language in use.
  void Retranslate();
  // Drag zoom, the wheel and the menu work in the dB view only.
  void SetDbView(bool on);

  // The zoom steps: the columns from..to of the picture shown; and `steps`
  // wheel notches around column x (each notch away from the user narrows the
  // span to 4/5).
  void ZoomToColumns(int from, int to);
  void ZoomAround(int x, double steps);

  // Keeps the markers' bins before a new picture and puts the markers at
  // those bins on it (a marker outside the span is hidden until the span
  // holds it again). Forget: the markers were removed.
  void RememberMarkers();
  void RestoreMarkers();
  void ForgetMarkers();

  QMenu* Menu = nullptr;
  QAction* StandardSpan1 = nullptr;
  QAction* FullSpan1 = nullptr;
  QAction* ResetZoom1 = nullptr;

 signals:
  // The span changed: the picture must be drawn again.
  void Changed();

 private:
  Plot& plot_;
  PlotView* view_;
  double start_ = 0;
  double stop_ = StandardStopBin;
  bool fullPreset_ = false;
  struct Remembered {
    bool set = false;
    bool hidden = false;  // set, but outside the span shown
    double bin = 0;
  };
  std::array<Remembered, 2> markers_{};
};

}  // namespace kalvaro
