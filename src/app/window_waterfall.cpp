// The window's waterfall and going back in it: "Analysis" > "Waterfall" shows
// the dock under the plot; every record that reaches the plot while it is
// shown is kept in the record memory (src/display/record_memory.h) and adds a
// line; a click on a line brings that record back into the plot and the
// panel, analysed alone, until "Live", Start, Load or Escape returns.
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QStatusBar>
#include <algorithm>
#include <cmath>

#include "app/analysis_menu.h"
#include "app/measurement_control.h"
#include "app/plot_view.h"
#include "app/sa.h"
#include "app/status_sections.h"
#include "app/view_settings.h"
#include "app/waterfall_dock.h"
#include "display/marker_readout.h"
#include "display/number_text.h"
#include "display/view_span.h"
#include "scope/protocol.h"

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
  connect(WaterfallDock1, &WaterfallDock::CursorPlaced, this, &TSpec::PlaceCursorFromWaterfall);
  connect(WaterfallDock1, &WaterfallDock::LiveClicked, this, &TSpec::ShowLive);
  connect(WaterfallDock1, &WaterfallDock::FreezeToggled, this, [this](bool frozen) {
    Memory.SetFrozen(frozen);
  });
  connect(WaterfallDock1, &WaterfallDock::RangeChanged, this, &TSpec::FollowInWaterfall);
  // Escape returns from a past record; otherwise it cancels, as ever.
  pastEscape_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  pastEscape_->setEnabled(false);
  connect(pastEscape_, &QShortcut::activated, this, &TSpec::ShowLive);
  // Over the plot (not in its picture): which past record it shows.
  pastLabel_ = new QLabel(Image1);
  pastLabel_->setObjectName("PastRecordLabel");
  pastLabel_->setStyleSheet(
      "QLabel { background: rgba(255, 255, 224, 230); border: 1px solid #808080; padding: 1px 4px; }");
  pastLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
  pastLabel_->hide();
  ShowPastState();
}

void TSpec::WaterfallToggle(bool shown) {
  if (shown == !WaterfallDock1->isHidden()) return;
  // The window grows by the waterfall's height, so the plot keeps its size.
  if (!shown) waterfallHeight_ = WaterfallDock1->height() + waterfallHandle_;
  const int before = centralWidget()->height();
  if (shown) resize(width(), height() + waterfallHeight_);
  WaterfallDock1->setVisible(shown);
  if (shown) {
    resizeDocks({WaterfallDock1}, {waterfallHeight_}, Qt::Vertical);
    layout()->activate();
    // What the layout gives the handle above the dock, kept apart from its height.
    waterfallHandle_ = waterfallHeight_ - WaterfallDock1->height();
  }
  layout()->activate();
  const int now = centralWidget()->height();
  if (now != before) resize(width(), height() + before - now);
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
  pastLabel_->setText(text);
  pastLabel_->adjustSize();
  pastLabel_->setVisible(shown);
  PlacePastLabel();
  UpdateAverageText();
  WaterfallDock1->ShowState();
}

std::string TSpec::PastRecordHeading() const {
  const KeptRecord* past = Memory.Recalled();
  if (past == nullptr) return {};
  return WaterfallDock::PastHeading(past->Number, past->Time).toStdString() + "\n\n";
}

void TSpec::PlacePastLabel() {
  // Centred below the frequency labels.
  pastLabel_->move(std::max(0, (Image1->width() - pastLabel_->width()) / 2), 32);
}

void TSpec::FollowInWaterfall() {
  if (pastLabel_ != nullptr && pastLabel_->isVisible()) PlacePastLabel();
  if (!WaterfallShown()) return;
  // The plot's span and columns, and the level axis's range unless set by hand.
  const ViewSpan& span = Plot1.Span;
  Memory.SetSpan({span.StartHz, span.StopHz, span.Width});
  Memory.SetRange(WaterfallDock1->HandRange1->isChecked()
                      ? WaterfallDock1->HandRange()
                      : WaterfallRange{span.TopDb, span.BottomDb});
  std::vector<double> cursors;
  for (const std::optional<double>& bin : View.Markers) {
    if (bin) cursors.push_back(*bin * Plot1.BinWidth);
  }
  WaterfallDock1->SetCursors(cursors);
  WaterfallDock1->Changed();
}

}  // namespace kalvaro

namespace kalvaro {

QImage TSpec::WaterfallPictureShown() const {
  if (!WaterfallShown() || Memory.Count() == 0) return {};
  const MemorySpan& span = Memory.Span();
  return WaterfallPicture(Memory.Lines(), span.StartHz, span.StopHz, Memory.Range(),
                          WaterfallDock::tr("Waterfall"));
}

void TSpec::AddWaterfallViewKeys(ViewSettings& v) {
  // The height and the range first: showing the dock uses them.
  v.Add({"WaterfallHeight",
         [this] {
           return WaterfallShown() ? WaterfallDock1->height() + waterfallHandle_
                                   : waterfallHeight_;
         },
         [this](const QVariant& value) {
           bool ok = false;
           const int height = value.toInt(&ok);
           if (!ok || height < 60 || height > 4000) return false;
           waterfallHeight_ = height;
           return true;
         },
         [this] { waterfallHeight_ = 200; }});
  // "axis": the level axis's range; "TOP:BOTTOM" in dBFS: set by hand.
  v.Add({"WaterfallRange",
         [this] {
           const WaterfallDock& d = *WaterfallDock1;
           return d.HandRange1->isChecked()
                      ? QString("%1:%2").arg(d.RangeTop1->value()).arg(d.RangeBottom1->value())
                      : QString("axis");
         },
         [this](const QVariant& value) {
           WaterfallDock& d = *WaterfallDock1;
           const QString text = value.toString();
           if (text == "axis") {
             d.HandRange1->setChecked(false);
             return true;
           }
           const QStringList parts = text.split(':');
           bool ok[2] = {};
           const int top = parts.value(0).toInt(&ok[0]);
           const int bottom = parts.value(1).toInt(&ok[1]);
           if (parts.size() != 2 || !ok[0] || !ok[1] || top <= bottom ||
               top > d.RangeTop1->maximum() || bottom < d.RangeBottom1->minimum()) {
             return false;
           }
           d.RangeTop1->setValue(top);
           d.RangeBottom1->setValue(bottom);
           d.HandRange1->setChecked(true);
           return true;
         },
         [this] {
           WaterfallDock& d = *WaterfallDock1;
           d.HandRange1->setChecked(false);
           d.RangeTop1->setValue(0);
           d.RangeBottom1->setValue(-80);
         }});
  v.Add({"Waterfall", [this] { return Waterfall1->isChecked(); },
         [this](const QVariant& value) {
           const QString text = value.toString();
           if (text != "true" && text != "false") return false;
           Waterfall1->setChecked(text == "true");
           return true;
         },
         [this] { Waterfall1->setChecked(false); }});
}

void TSpec::PlaceCursorFromWaterfall(int x) {
  // A right click in the waterfall puts the left marker, the cursor the
  // plot and the waterfall share, on the frequency of that column.
  const MemorySpan& span = Memory.Span();
  if (span.Columns < 2 || Plot1.BinWidth <= 0) return;
  const double hz = span.StartHz + (span.StopHz - span.StartHz) * x / (span.Columns - 1);
  View.Place(0, std::clamp(hz / Plot1.BinWidth, 0.0, NyquistBin));
  PlotChanged();
}

}  // namespace kalvaro
