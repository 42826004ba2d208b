/*
 * Keeps a copy of the latest record and draws its waveform, with two markers and a readout, in a
 * dock that can be shown or hidden. A record comes in through Show, which settles the channels to
 * draw; Refresh then drops the canvas's cached image and rewrites the readout. The canvas draws
 * again when it is next painted or asked for its picture, from Input, which gathers the record,
 * the markers and what the source functions return at that moment. While the dock is hidden,
 * records and markers are stored but nothing is drawn, and showing it refreshes it.
 */
#include "app/time_view_dock.h"

#include <QAction>
#include <QButtonGroup>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "app/analysis_menu.h"
#include "app/main_widgets.h"
#include "display/instrument.h"
#include "app/view_settings.h"

namespace kalvaro {

// The picture, drawn at its own size when shown (not per record while hidden
// or between paints), and the presses that place the markers.
class TimeViewCanvas : public QWidget {
 public:
  explicit TimeViewCanvas(TimeViewDock& dock) : QWidget(&dock), dock_(dock) {
    setObjectName("TimeViewCanvas");
    setMinimumSize(320, 160);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  }
  // The null image marks the cache as stale. update() merges paint requests, so several changes
  // before the next paint cost one drawing.
  void Invalidate() {
    picture_ = QImage();
    update();
  }
  const QImage& Picture() {
    // A resize makes the cached image stale without a call to Invalidate, so the sizes are
    // compared here.
    if (picture_.size() != size()) picture_ = QImage();
    if (picture_.isNull()) picture_ = Draw();
    return picture_;
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.drawImage(0, 0, Picture());
  }
  void mousePressEvent(QMouseEvent* event) override {
    if (!dock_.has_) return;
    // Left gives marker 0 (A), right marker 1 (B); -1 stands for the other buttons, which are
    // ignored.
    const int marker = event->button() == Qt::RightButton ? 1 : event->button() == Qt::LeftButton ? 0 : -1;
    if (marker < 0) return;
    const TimeViewLayout layout(size(), static_cast<int>(TimePanelsOf(dock_.mode_).size()));
    dock_.PlaceMarker(marker, layout.SampleAt(static_cast<int>(event->position().x())));
  }

 private:
  QImage Draw() const {
    if (!dock_.has_) {
      // At least 1 x 1, because QPainter cannot paint on a null image.
      QImage empty(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
      empty.fill(Qt::white);
      QPainter painter(&empty);
      painter.drawText(empty.rect(), Qt::AlignCenter, TimeViewDock::tr("No record shown yet."));
      return empty;
    }
    return TimeViewPicture(dock_.Input(), size());
  }

  TimeViewDock& dock_;
  QImage picture_;
};

TimeViewDock::TimeViewDock(QMainWindow& window, QMenu* menu, QAction* before, Sources sources)
    : QDockWidget("Time view", &window), window_(window), sources_(std::move(sources)) {
  setObjectName("TimeViewDock");
  // Without a close button or dragging, the dock is shown and hidden through Toggle1, whose check
  // mark stays in step with it.
  setFeatures(QDockWidget::NoDockWidgetFeatures);
  setAllowedAreas(Qt::BottomDockWidgetArea);
  auto* body = new QWidget(this);
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(2);
  canvas_ = new TimeViewCanvas(*this);
  readout_ = new QLabel(body);
  readout_->setObjectName("TimeViewReadout");
  readout_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  readout_->setWordWrap(true);
  layout->addWidget(canvas_, 1);
  layout->addWidget(readout_);
  setWidget(body);
  window.addDockWidget(Qt::BottomDockWidgetArea, this);
  hide();

  Toggle1 = new QAction("Time view", this);
  Toggle1->setObjectName("TimeView1");
  Toggle1->setCheckable(true);
  connect(Toggle1, &QAction::toggled, this, &TimeViewDock::SetShown);
  WindowOverlay1 = new QAction("Window function in the time view", this);
  WindowOverlay1->setObjectName("TimeViewWindow1");
  WindowOverlay1->setCheckable(true);
  menu->insertActions(before, {Toggle1, WindowOverlay1});
  connect(WindowOverlay1, &QAction::toggled, this, &TimeViewDock::Refresh);
  Retranslate();
}

void TimeViewDock::SetShown(bool shown) {
  // isHidden is the dock's own flag, so this also holds before the main window is on screen, when
  // isVisible would still be false.
  if (shown == !isHidden()) return;
  // The window grows by the dock's height, so that the plot and the controls
  // keep their places, and shrinks back when it goes.
  QWidget* central = window_.centralWidget();
  const int before = central->height();
  if (shown) {
    window_.resize(window_.width(), window_.height() + height_);
    setVisible(true);
    window_.resizeDocks({this}, {height_}, Qt::Vertical);
  } else {
    // Read before hiding, so that a height changed by dragging the separator is used at the next
    // opening.
    height_ = height();
    setVisible(false);
  }
  // Lays the window out now; otherwise the central widget's height below would still be the old
  // one.
  window_.layout()->activate();
  // Takes up what the resize above missed, such as the separator. With a central height of 400 and
  // a dock of 260, a 6 pixel separator leaves 394, so the window grows by 6 more. On hiding, the
  // central widget grows to 666 and the window shrinks by 266.
  if (const int now = central->height(); now != before) {
    window_.resize(window_.width(), window_.height() + before - now);
  }
  if (shown) Refresh();
}

void TimeViewDock::Show(const SampleRecord& record) {
  record_ = record;
  has_ = true;
  const ChannelMode mode = sources_.Mode ? sources_.Mode() : ChannelMode::Ch1;
  const bool both = record.Has1 && record.Has2;
  const bool fits = mode == ChannelMode::Ch1   ? record.Has1
                    : mode == ChannelMode::Ch2 ? record.Has2
                                               : both;
  // A record that lacks a channel the mode needs is drawn with the one it has: both channels asked
  // for and only channel 2 present gives Ch2. The result stays until the next record, since
  // Refresh does not read the mode again.
  mode_ = fits ? mode : record.Has1 ? ChannelMode::Ch1 : ChannelMode::Ch2;
  Refresh();
}

void TimeViewDock::Refresh() {
  if (isHidden()) return;
  canvas_->Invalidate();
  UpdateReadout();
}

void TimeViewDock::PlaceMarker(int marker, int sample) {
  // The mask keeps the index within the two markers, and the clamp keeps a press beside the trace
  // on the first or last sample.
  markers_[static_cast<std::size_t>(marker & 1)] =
      std::clamp(sample, 0, static_cast<int>(SampleCount) - 1);
  Refresh();
}

// Ch1 and Ch2 point into record_, so the result must not outlive the dock, and the next Show
// changes the samples behind it.
TimeViewInput TimeViewDock::Input() const {
  TimeViewInput in;
  in.Mode = mode_;
  in.Ch1 = &record_.Samples1;
  in.Ch2 = &record_.Samples2;
  in.BinWidth = record_.BinWidth();
  if (sources_.Volts) in.Volts = sources_.Volts();
  if (WindowOverlay1->isChecked() && sources_.Window) in.Window = sources_.Window();
  in.Markers = markers_;
  if (sources_.DecimalSeparator) in.DecimalSeparator = sources_.DecimalSeparator();
  return in;
}

QImage TimeViewDock::Picture() const {
  return canvas_->Picture();
}

QString TimeViewDock::ReadoutText() const {
  return readout_->text();
}

std::function<QImage(QSize)> TimeViewDock::ReportPicture() const {
  if (isHidden() || !has_) return {};
  // Its own copy of the samples: the report may be drawn after the next record.
  auto record = std::make_shared<const SampleRecord>(record_);
  // Settings and markers are fixed here, but the two sample pointers still lead to record_; the
  // function returned redirects them to its own copy before drawing.
  TimeViewInput in = Input();
  return [record, in](QSize size) mutable {
    in.Ch1 = &record->Samples1;
    in.Ch2 = &record->Samples2;
    return TimeViewPicture(in, size);
  };
}

QWidget* TimeViewDock::Canvas() const {
  return canvas_;
}

void TimeViewDock::UpdateReadout() {
  if (!has_) {
    readout_->setText(tr("A click places marker A, a right click marker B."));
    return;
  }
  TimeMarkerWords words;
  words.Codes = tr("codes");
  words.Delta = tr("\u0394t %1, 1/\u0394t %2");
  const QString text = TimeMarkerText(Input(), words);
  readout_->setText(text.isEmpty() ? tr("A click places marker A, a right click marker B.") : text);
}

// Works while hidden too, unlike Refresh, so the readout is in the new language when the dock
// opens. The picture is dropped because it can hold translated text.
void TimeViewDock::Retranslate() {
  setWindowTitle(tr("Time view"));
  Toggle1->setText(tr("Time view"));
  WindowOverlay1->setText(tr("Window function in the time view"));
  canvas_->Invalidate();
  UpdateReadout();
}

void TimeViewDock::AddKeys(ViewSettings& settings) {
  const auto takeBool = [](QAction* action) {
    return [action](const QVariant& value) {
      const QString text = value.toString();
      // Other text is refused and leaves the action as it was.
      if (text != "true" && text != "false") return false;
      action->setChecked(text == "true");
      return true;
    };
  };
  settings.Add({"TimeViewWindow", [this] { return WindowOverlay1->isChecked(); },
                takeBool(WindowOverlay1), [this] { WindowOverlay1->setChecked(false); }});
  // The height before the dock is shown, so that it opens at it.
  settings.Add({"TimeViewHeight", [this] { return !isHidden() ? height() : height_; },
                [this](const QVariant& value) {
                  bool ok = false;
                  const int h = value.toInt(&ok);
                  if (!ok || h < 100 || h > 4000) return false;
                  height_ = h;
                  // An open dock changes height within the window, which does not grow here.
                  if (!isHidden()) window_.resizeDocks({this}, {h}, Qt::Vertical);
                  return true;
                },
                [this] { height_ = 260; }});
  settings.Add({"TimeView", [this] { return Toggle1->isChecked(); }, takeBool(Toggle1),
                [this] { Toggle1->setChecked(false); }});
}

// The sources keep references to widgets and instrument, so both must outlive the dock.
TimeViewDock* AddTimeView(QMainWindow& window, MainWidgets& widgets, const Instrument& instrument) {
  AnalysisMenu* analysis = widgets.Analysis1;
  TimeViewDock::Sources sources{
      .Mode = [&widgets] { return static_cast<ChannelMode>(widgets.ModeButtons->checkedId()); },
      .Volts = [analysis, &instrument]() -> std::optional<std::array<VerticalSettings, 2>> {
        if (analysis->Unit() == LevelUnit::Dbfs) return std::nullopt;
        return instrument.Vertical;
      },
      .Window = [analysis] { return analysis->Window(); },
      .DecimalSeparator = [&instrument] { return instrument.Plot1.DecimalSeparator; }};
  // Beside "Measurements", the other view that can be shown.
  auto* dock = new TimeViewDock(window, analysis->Menu, analysis->Averaging1->menuAction(),
                                std::move(sources));
  // A mode change is not among these signals; it shows with the next record.
  for (const auto signal : {&AnalysisMenu::WindowChanged, &AnalysisMenu::UnitChanged,
                            &AnalysisMenu::VerticalChosen}) {
    QObject::connect(analysis, signal, dock, &TimeViewDock::Refresh);
  }
  return dock;
}

}  // namespace kalvaro
