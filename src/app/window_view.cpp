// "Reset view", which takes the window back to its state at first start.
#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QMenuBar>
#include <QSlider>
#include <algorithm>

#include "app/analysis_menu.h"
#include "app/reference_menu.h"
#include "app/span_control.h"
#include "app/sa.h"
#include "app/screen_fit.h"
#include "app/texts.h"
#include "app/view_settings.h"
#include "display/db_grid.h"
#include "display/view_span.h"

namespace kalvaro {

void TSpec::ResetView() {
  const WindowKind windowBefore = Analysis1->Window();
  const AverageMode averageBefore = Analysis1->Average();
  viewSettings_->Reset();
  if (Analysis1->Average() != averageBefore) AverageChange();
  // What starts as at every start anyway: amplitude, markers, the options.
  AvrCheckBox->setChecked(true);
  TrackBar1->setValue(8);
  UpdateAmplitudeControls();
  if (View.HasMarker()) RemoveMarkersClick();
  InputAVR1->setChecked(true);
  removeDC1->setChecked(true);
  Highpassfilter1->setChecked(false);
  if (Analysis1->Window() != windowBefore) {
    AnalysisWindowChange();  // analyses again and redraws
  } else {
    Redraw();
  }
}

}  // namespace kalvaro
