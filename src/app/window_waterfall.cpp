// The window's waterfall and going back in it: "Analysis" > "Waterfall" shows
// the dock under the plot; every record that reaches the plot while it is
// shown is kept in the instrument's record memory (src/display/record_memory.h)
// and adds a line; a click on a line brings that record back into the plot
// and the panel, analysed alone, until "Live", Start, Load or Escape returns.
#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QShortcut>

#include "app/analysis_menu.h"
#include "app/measurement_control.h"
#include "app/plot_view.h"
#include "app/sa.h"
#include "app/status_sections.h"
#include "app/waterfall_dock.h"
#include "display/number_text.h"

namespace kalvaro {

void TSpec::BuildWaterfall() {
  Waterfall1 = new QAction("Waterfall", this);
  Waterfall1->setObjectName("Waterfall1");
  Waterfall1->setCheckable(true);
  const QList<QAction*> items = Analysis1->Menu->actions();
  Analysis1->Menu->insertAction(items.value(items.indexOf(Analysis1->Measurements1) + 1),
                                Waterfall1);
  WaterfallDock1 = new WaterfallDock(
      this, Waterfall1, Memory,
      [this] { return Image1->mapTo(this, QPoint(0, 0)).x(); },
      [this](double dbfs) {
        // In the unit chosen, for the channel the lines show.
        const LevelFormat format = Session.ReadingFormat(Analysis1->Unit(), FirstChannel(Mode()));
        return format.Level ? format.Level(dbfs)
                            : NumberText(dbfs, 0, "dBFS", Plot1.DecimalSeparator);
      });
  addDockWidget(Qt::BottomDockWidgetArea, WaterfallDock1);
  connect(Waterfall1, &QAction::toggled, this, &TSpec::WaterfallToggle);
  connect(WaterfallDock1, &WaterfallDock::LineClicked, this, &TSpec::RecallLine);
  connect(WaterfallDock1, &WaterfallDock::CursorPlaced, this, [this](int x) {
    if (Session.PlaceCursorAtColumn(x)) PlotChanged();
  });
  connect(WaterfallDock1, &WaterfallDock::LiveClicked, this, &TSpec::ShowLive);
  connect(WaterfallDock1, &WaterfallDock::FreezeToggled, this, [this](bool frozen) {
    Memory.SetFrozen(frozen);
  });
  connect(WaterfallDock1, &WaterfallDock::RangeChanged, this, &TSpec::FollowInWaterfall);
  // Escape returns from a past record; otherwise it cancels, as ever.
  pastEscape_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  pastEscape_->setEnabled(false);
  connect(pastEscape_, &QShortcut::activated, this, &TSpec::ShowLive);
  ShowPastState();
}

void TSpec::WaterfallToggle(bool shown) {
  if (shown == WaterfallShown()) return;
  WaterfallDock1->SetShown(*this, shown);
  if (shown) {
    FollowInWaterfall();
  } else {
    // Hidden, it keeps nothing: its memory goes, and with it a past record.
    ShowLive();
    Memory.Clear();
  }
}

bool TSpec::WaterfallShown() const {
  return WaterfallDock1 != nullptr && !WaterfallDock1->isHidden();
}

void TSpec::RecordReached(ChannelMode mode) {
  if (WaterfallShown() && Session.KeepInMemory(mode)) FollowInWaterfall();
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
  const bool shown = past != nullptr;
  pastEscape_->setEnabled(shown);
  measurement_->SetEscapeElsewhere(shown);
  const QString text = shown ? WaterfallDock::PastText(past->Number, past->Time) : QString();
  Status->Set(StatusSection::Note, text);
  WaterfallDock1->ShowPastLabel(Image1, text);
  UpdateAverageText();
  WaterfallDock1->ShowState();
}

std::string TSpec::PastRecordHeading() const {
  const KeptRecord* past = Memory.Recalled();
  if (past == nullptr) return {};
  return WaterfallDock::PastHeading(past->Number, past->Time).toStdString() + "\n\n";
}

void TSpec::FollowInWaterfall() {
  if (WaterfallDock1 != nullptr) WaterfallDock1->PlacePastLabel();
  if (!WaterfallShown()) return;
  // The plot's span and columns, and the level axis's range unless set by hand.
  WaterfallDock1->SetCursors(Session.FollowInMemory(
      WaterfallDock1->HandRange1->isChecked() ? std::optional(WaterfallDock1->HandRange())
                                              : std::nullopt));
  WaterfallDock1->Changed();
}

QImage TSpec::WaterfallPictureShown() const {
  return WaterfallShown() ? Session.MemoryPicture(WaterfallDock::tr("Waterfall")) : QImage();
}

}  // namespace kalvaro
