// The dB view's span: the presets "Standard span" (bins 0..256, the start
// state) and "Full span" (0 to Nyquist, bin 1024), zoom by a drag over the
// plot and by the mouse wheel around the pointer, and "Reset zoom" back to
// the last preset. The linear view always shows the plot's own span. The span
// itself is the view state's.
#pragma once

#include <QObject>

#include "display/view_span.h"

class QAction;
class QMenu;

namespace kalvaro {

struct Plot;
class PlotView;
struct ViewState;

class SpanControl : public QObject {
  Q_OBJECT
 public:
  // Adds the "Span" menu to `menu` before `before` and listens to the plot's
  // drags and wheel.
  SpanControl(QMenu* menu, QAction* before, PlotView* view, Plot& plot, ViewState& state,
              QObject* parent);

  // The span chosen for the dB view, in bins (for the view settings).
  double StartBin() const;
  double StopBin() const;
  // Sets it, kept within 0..1024 and at least NarrowestSpanBins wide.
  void SetSpan(double startBin, double stopBin);
  // The preset "Reset zoom" returns to, ticked in the menu.
  bool FullPreset() const;
  void SetFullPreset(bool full);

  // Every text again, in the language in use.
  void Retranslate();
  // Drag zoom, the wheel and the menu work in the dB view only.
  void SetDbView(bool on);

  // The zoom steps: the columns from..to of the picture shown; and `steps`
  // wheel notches around column x (each notch away from the user narrows the
  // span to 4/5).
  void ZoomToColumns(int from, int to);
  void ZoomAround(int x, double steps);

  QMenu* Menu = nullptr;
  QAction* StandardSpan1 = nullptr;
  QAction* FullSpan1 = nullptr;
  QAction* ResetZoom1 = nullptr;

 signals:
  // The span changed: the picture must be drawn again.
  void Changed();

 private:
  Plot& plot_;
  ViewState& state_;
  PlotView* view_;
};

}  // namespace kalvaro
