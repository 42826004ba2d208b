// The window's waterfall and going back in it: "Analysis" > "Waterfall" shows
// the dock under the plot; every record that reaches the plot while it is
// shown is kept in the instrument's record memory (src/display/record_memory.h)
// and adds a line; a click on a line brings that record back into the plot
// and the panel, analysed alone, until "Live", Start, Load or Escape returns.
#include "app/analysis_menu.h"
#include "app/measurement_control.h"
#include "app/plot_view.h"
#include "app/sa.h"
#include "app/status_sections.h"
#include "app/time_view_dock.h"
#include "app/waterfall_dock.h"

namespace kalvaro {

void TSpec::BuildWaterfall() {
  AddWaterfall(*this, *this, Session);
  // Right under the plot, so that its columns stand under the plot's; the
  // time view, shown too, goes below it instead of beside it.
  splitDockWidget(WaterfallDock1, TimeView1, Qt::Vertical);
  connect(WaterfallDock1, &WaterfallDock::LineClicked, this, &TSpec::RecallLine);
  connect(WaterfallDock1, &WaterfallDock::CursorPlaced, this, [this](int x) {
    if (Session.PlaceCursorAtColumn(x)) PlotChanged();
  });
  connect(WaterfallDock1, &WaterfallDock::LiveClicked, this, &TSpec::ShowLive);
  connect(WaterfallDock1, &WaterfallDock::Hidden, this, [this] {
    // Hidden, it keeps nothing: its memory goes, and with it a past record.
    ShowLive();
    Memory.Clear();
  });
}

void TSpec::RecordReached(ChannelMode mode) {
  WaterfallDock1->Keep(Session, mode);
  if (!PastRecordShown()) emit RecordShown(Record);
}

bool TSpec::KeepBehindPastRecord(const AcquisitionResult& exchange, ChannelMode mode) {
  if (!PastRecordShown()) return false;
  // The live records go on into the analysis and the waterfall; the plot
  // stays on the past record.
  if (IsDigitalMode(exchange.Status)) {
    Analyse(mode);
    RecordReached(mode);
  }
  return true;
}

void TSpec::RecallLine(int age) {
  const std::optional<ChannelMode> mode = Session.RecallRecord(age, Analysis1->Window(), SetupOptions());
  if (!mode) return;
  Gitter();
  GrafikOf(*mode);
  ShowPastState();
  emit RecordShown(Session.ShownRecord());
}

void TSpec::LeavePastRecord() {
  if (Session.ReturnToLive()) ShowPastState();
}

void TSpec::ShowLive() {
  if (!PastRecordShown()) return;
  LeavePastRecord();
  Redraw();
  emit RecordShown(Record);
}

void TSpec::ShowPastState() {
  const KeptRecord* past = Memory.Recalled();
  measurement_->SetEscapeElsewhere(past != nullptr);
  Status->Set(StatusSection::Note, past ? WaterfallDock::PastText(past->Number, past->Time) : QString());
  WaterfallDock1->ShowPast(Image1);
  UpdateAverageText();
}

}  // namespace kalvaro
