/*
 * Draws the records held in the memory as coloured lines below the plot, column for column under
 * the plot's own, and lets the user scroll them, point at them and pick one. The canvas passes
 * paint and mouse work to the dock, which reads the shared memory afresh at each paint and answers
 * a click with a signal instead of changing the memory itself. New records come in through Keep,
 * changed spans or ranges through Follow, a recalled or released record through ShowPast; these
 * lead to Changed, which fits the scroll bar and repaints. AddWaterfall ties dock, menu item and
 * instrument together, and the item's checked state drives showing and hiding.
 */
#include "app/waterfall_dock.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLocale>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QButtonGroup>
#include <QMenu>
#include <QShortcut>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "app/analysis_menu.h"
#include "app/main_widgets.h"
#include "app/plot_view.h"
#include "app/view_settings.h"
#include "display/frequency_label.h"
#include "display/instrument.h"
#include "display/number_text.h"
#include "display/record_memory.h"

namespace kalvaro {

// The surface the lines are drawn on. It keeps nothing but the dock it belongs to: positions
// become ages and columns through the dock's LineAt and LinesRect, so that painting and clicking
// share one geometry.
class WaterfallDock::Canvas : public QWidget {
 public:
  explicit Canvas(WaterfallDock& dock) : QWidget(&dock), dock_(dock) {
    setObjectName("WaterfallLines");
    setMinimumHeight(60);
    // Qt then leaves out clearing the background, so Paint must fill the whole canvas before
    // anything else.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, move events come only while a button is held, and Hover would not follow
    // the free pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
  }
  QSize sizeHint() const override { return {QWidget::sizeHint().width(), 150}; }

 protected:
  void paintEvent(QPaintEvent*) override { dock_.Paint(*this); }
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::RightButton) {
      // Counted from the lines' left edge, not the canvas's; a right click on the times or the
      // colour scale falls outside the columns and is ignored.
      const int column = event->position().toPoint().x() - dock_.LinesRect().x();
      if (column >= 0 && column < dock_.LinesRect().width()) emit dock_.CursorPlaced(column);
      return;
    }
    if (event->button() != Qt::LeftButton) return;
    const int age = dock_.LineAt(event->position().toPoint().y());
    if (age >= 0) emit dock_.LineClicked(age);
  }
  // With the keyboard focus (a click gives it), Up and Down bring back the
  // newer or the older line beside the one shown (the newest from live).
  void keyPressEvent(QKeyEvent* event) override {
    const int step = event->key() == Qt::Key_Up ? -1 : event->key() == Qt::Key_Down ? 1 : 0;
    if (step == 0 || event->modifiers() != Qt::NoModifier) {
      QWidget::keyPressEvent(event);
      return;
    }
    const int now = dock_.memory_.RecalledAge();
    // From live (a negative age) either key gives age 0, the newest line. From age 0, Up gives -1,
    // which the check below refuses, so the keys stop at both ends and never return to live.
    const int age = now < 0 ? 0 : now + step;
    if (age >= 0 && age < dock_.memory_.Count()) {
      emit dock_.LineClicked(age);
      dock_.ScrollTo(age);
    }
  }
  void mouseMoveEvent(QMouseEvent* event) override { dock_.Hover(event->position().toPoint()); }
  void leaveEvent(QEvent*) override { dock_.Pointer1->clear(); }
  void wheelEvent(QWheelEvent* event) override {
    // A usual wheel notch is 120 units, so it moves 120 / 40 = 3 lines; turning it away from the
    // user lowers the value, towards newer lines. The scroll bar holds the value within its range.
    dock_.Scroll1->setValue(dock_.Scroll1->value() - event->angleDelta().y() / 40);
  }
  // The number of lines that fit depends on the height, so the scroll range is worked out anew.
  void resizeEvent(QResizeEvent*) override { dock_.Changed(); }

 private:
  WaterfallDock& dock_;
};

// Builds the controls and the canvas, starts hidden, and connects the signals after the first
// values are set. `parent` must be the window in whose coordinates `plotLeft` answers, see
// LinesRect; `toggle` must exist already, as Retranslate sets its text.
WaterfallDock::WaterfallDock(QWidget* parent, QAction* toggle, const RecordMemory& memory,
                             std::function<int()> plotLeft,
                             std::function<QString(double)> levelText)
    : QDockWidget("Waterfall", parent),
      toggle_(toggle),
      memory_(memory),
      plotLeft_(std::move(plotLeft)),
      levelText_(std::move(levelText)) {
  setObjectName("WaterfallDock");
  // With no close button, dragging or floating, the user shows and hides the dock through the menu
  // item alone, and its checked state stays true to the dock.
  setFeatures(QDockWidget::NoDockWidgetFeatures);
  setAllowedAreas(Qt::BottomDockWidgetArea);
  auto* body = new QWidget(this);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 2, 0, 0);
  column->setSpacing(2);
  auto* controls = new QHBoxLayout;
  controls->setContentsMargins(15, 0, 4, 0);
  Freeze1 = new QCheckBox("Freeze", body);
  Freeze1->setObjectName("WaterfallFreeze");
  Live1 = new QPushButton("Live", body);
  Live1->setObjectName("WaterfallLive");
  Live1->setEnabled(false);
  HandRange1 = new QCheckBox("Range by hand", body);
  HandRange1->setObjectName("WaterfallHandRange");
  RangeTop1 = new QSpinBox(body);
  RangeTop1->setObjectName("WaterfallRangeTop");
  RangeBottom1 = new QSpinBox(body);
  RangeBottom1->setObjectName("WaterfallRangeBottom");
  for (QSpinBox* box : {RangeTop1, RangeBottom1}) {
    box->setRange(-200, 40);
    box->setSuffix(" dBFS");
    box->setEnabled(false);
  }
  RangeTop1->setValue(0);
  RangeBottom1->setValue(-80);
  State1 = new QLabel(body);
  State1->setObjectName("WaterfallState");
  for (QWidget* w : std::initializer_list<QWidget*>{Freeze1, Live1, HandRange1, RangeTop1,
                                                    RangeBottom1}) {
    controls->addWidget(w);
  }
  controls->addWidget(State1, 1);
  Pointer1 = new QLabel(body);
  Pointer1->setObjectName("WaterfallPointer");
  Pointer1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  controls->addWidget(Pointer1, 1);
  // Long texts are cut, never widen the window.
  for (QLabel* label : {State1, Pointer1}) {
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  }
  column->addLayout(controls);
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  canvas_ = new Canvas(*this);
  Scroll1 = new QScrollBar(Qt::Vertical, body);
  Scroll1->setObjectName("WaterfallScroll");
  Scroll1->setRange(0, 0);
  row->addWidget(canvas_, 1);
  row->addWidget(Scroll1);
  column->addLayout(row, 1);
  setWidget(body);
  resize(width(), 200);
  // An explicit hide, since a child not hidden by name would come up together with its window.
  hide();

  connect(Live1, &QPushButton::clicked, this, &WaterfallDock::LiveClicked);
  connect(Freeze1, &QCheckBox::toggled, this, &WaterfallDock::FreezeToggled);
  connect(HandRange1, &QCheckBox::toggled, this, [this](bool hand) {
    RangeTop1->setEnabled(hand);
    RangeBottom1->setEnabled(hand);
    emit RangeChanged();
  });
  for (QSpinBox* box : {RangeTop1, RangeBottom1}) {
    connect(box, &QSpinBox::valueChanged, this, [this] {
      // While the level axis gives the range, a changed box has no effect on the picture, so
      // nothing is announced.
      if (HandRange1->isChecked()) emit RangeChanged();
    });
  }
  connect(Scroll1, &QScrollBar::valueChanged, canvas_, qOverload<>(&QWidget::update));
  // Last, because it reaches through ShowState to the canvas, the scroll bar and the labels, which
  // must all exist by then.
  Retranslate();
}

void WaterfallDock::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) Retranslate();
  QDockWidget::changeEvent(event);
}

// Sets every fixed text in the current language; run once at construction and again at each
// language change. ShowState is part of it because the state label's text is translated too.
void WaterfallDock::Retranslate() {
  setWindowTitle(tr("Waterfall"));
  toggle_->setText(tr("Waterfall"));
  ShowState();
  Freeze1->setText(tr("Freeze"));
  Freeze1->setToolTip(tr("Pause the waterfall while the spectrum runs on"));
  Live1->setText(tr("Live"));
  Live1->setToolTip(tr("Back to the live records (Escape)"));
  HandRange1->setText(tr("Range by hand"));
  HandRange1->setToolTip(
      tr("The colours' range from the two levels beside it; otherwise the level axis's"));
  canvas_->setToolTip(
      tr("Click a line to bring back its record; a right click puts the left marker there"));
}

// The two boxes as a range whose top lies above its bottom. Boxes at -80 and 0 give 0 to -80; both
// at -50 give -50 to -51, so the range is never empty.
WaterfallRange WaterfallDock::HandRange() const {
  const int top = RangeTop1->value();
  const int bottom = RangeBottom1->value();
  // A range turned upside down is taken the right way up.
  return {static_cast<double>(std::max(top, bottom)),
          static_cast<double>(top == bottom ? top - 1 : std::min(top, bottom))};
}

// To be called whenever the number of lines or the canvas height changes. With 100 lines and room
// for 20 the scroll value runs from 0 to 80, so the last page ends at the oldest line; with fewer
// lines than fit it stays 0.
void WaterfallDock::Changed() {
  const int visible = std::max(1, canvas_->height() / RowsPerLine);
  Scroll1->setRange(0, std::max(0, memory_.Count() - visible));
  Scroll1->setPageStep(visible);
  canvas_->update();
}

void WaterfallDock::SetCursors(const std::vector<double>& hz) {
  if (hz == cursors_) return;
  cursors_ = hz;
  canvas_->update();
}

QString WaterfallDock::PastText(long number, const QString& time) {
  return tr("Past record %1 of %2: that record alone").arg(number).arg(time);
}

void WaterfallDock::ShowState() {
  const KeptRecord* past = memory_.Recalled();
  // Short beside the controls; the whole text in its tooltip (and in the
  // status bar and over the plot).
  State1->setText(past ? tr("Past record %1").arg(past->Number) : tr("Live"));
  State1->setToolTip(past ? PastText(past->Number, past->Time) : QString());
  Live1->setEnabled(past != nullptr);
  Changed();
}

// Where the lines lie on the canvas. Both left edges are taken in the window's coordinates: with
// the plot at 60 and the canvas at 10, the lines start at x = 50, straight below the plot's
// columns. This holds only while the dock's parent is the window `plotLeft_` measures in.
QRect WaterfallDock::LinesRect() const {
  const int x = plotLeft_() - canvas_->mapTo(parentWidget(), QPoint(0, 0)).x();
  return {x, 0, memory_.Lines().Columns(), canvas_->height()};
}

// Scrolls no further than needed to bring the line into view. With 20 lines visible from 5 on, age
// 30 sets the scroll to 11, so that 11 to 30 show; an age already in view moves nothing.
void WaterfallDock::ScrollTo(int age) {
  const int visible = std::max(1, canvas_->height() / RowsPerLine);
  if (age < Scroll1->value()) Scroll1->setValue(age);
  if (age >= Scroll1->value() + visible) Scroll1->setValue(age - visible + 1);
}

void WaterfallDock::Hover(QPoint at) {
  const MemorySpan& span = memory_.Span();
  const int column = at.x() - LinesRect().x();
  const int age = LineAt(at.y());
  // Fewer than two columns would make the division below one by zero.
  if (age < 0 || column < 0 || column >= span.Columns || span.Columns < 2) {
    Pointer1->clear();
    return;
  }
  // The first column stands for the start and the last for the stop frequency: with 101 columns
  // from 0 to 1000 Hz, column 50 is 500 Hz. Paint places the cursors by the reverse of this.
  const double hz = span.StartHz + (span.StopHz - span.StartHz) * column / (span.Columns - 1);
  Pointer1->setText(QString("%1, %2").arg(
      FrequencyLabel(hz, 4, QLocale().decimalPoint()).ToQString(), memory_.Lines().Label(age)));
}

// The age of the line at height `y`, 0 being the newest, or -1 where there is none. Negative
// heights are refused first, since integer division rounds towards zero and could turn them into
// the top line.
int WaterfallDock::LineAt(int y) const {
  if (y < 0) return -1;
  const int age = Scroll1->value() + y / RowsPerLine;
  return age < memory_.Count() ? age : -1;
}

// Paints from back to front: background, lines, frame, cursors, then times and colour scale. Only
// the lines in view are touched, so the cost does not grow with the memory.
void WaterfallDock::Paint(QWidget& canvas) {
  QPainter painter(&canvas);
  painter.fillRect(canvas.rect(), QColor(32, 32, 32));
  const Waterfall& lines = memory_.Lines();
  const QRect area = LinesRect();
  const int first = Scroll1->value();
  // One more than fits whole, so that a partly visible line fills the bottom edge; none when the
  // memory is empty.
  const int shown = std::clamp(memory_.Count() - first, 0, canvas.height() / RowsPerLine + 1);
  if (shown > 0) {
    // One pixel row per record; drawing it into a rectangle RowsPerLine times as high does the
    // stretching.
    QImage picture(lines.Columns(), shown, QImage::Format_RGB32);
    for (int i = 0; i < shown; ++i) {
      const QRgb* line = lines.Line(first + i);
      std::copy(line, line + lines.Columns(), reinterpret_cast<QRgb*>(picture.scanLine(i)));
    }
    painter.drawImage(QRect(area.x(), 0, lines.Columns(), shown * RowsPerLine), picture);
  }
  // The record brought back, framed.
  const int past = memory_.RecalledAge();
  // The frame lies one pixel outside the line, so its colours stay uncovered. Live, the age is
  // negative and below any scroll value, so nothing is framed.
  if (past >= first && past < first + shown) {
    painter.setPen(QPen(Qt::white, 1));
    painter.drawRect(area.x() - 1, (past - first) * RowsPerLine - 1, lines.Columns() + 1,
                     RowsPerLine + 1);
  }
  // The shared cursor: the markers' frequencies.
  const MemorySpan& span = memory_.Span();
  painter.setPen(QPen(Qt::white, 1, Qt::DashLine));
  for (const double hz : cursors_) {
    // Written as a negation so that a frequency that is not a number is left out as well; an empty
    // span is refused because the next step divides by its width.
    if (!(hz >= span.StartHz && hz <= span.StopHz) || span.StopHz <= span.StartHz) continue;
    const int x = area.x() + static_cast<int>(std::lround((hz - span.StartHz) /
                                                          (span.StopHz - span.StartHz) *
                                                          (lines.Columns() - 1)));
    painter.drawLine(x, 0, x, canvas.height());
  }
  // The records' times beside the lines, as many as have room; then the
  // colour scale with its levels in the unit shown.
  const QFontMetrics metrics = painter.fontMetrics();
  const int textHeight = metrics.height();
  const int labelsLeft = area.x() + lines.Columns() + 6;
  // The 74 pixels are the bar (10), its tick (3), a gap (2) and the level text (59) drawn below;
  // changing one of them means changing this too.
  const int scaleLeft = canvas.width() - 74;
  painter.setPen(Qt::white);
  const int every = std::max(1, (textHeight + RowsPerLine - 1) / RowsPerLine);
  const int labelsWidth = std::max(0, scaleLeft - labelsLeft - 4);
  for (int i = 0; i < shown; i += every) {
    const int y = i * RowsPerLine;
    // Without the milliseconds where the whole time has no room.
    QString label = lines.Label(first + i);
    if (metrics.horizontalAdvance(label) > labelsWidth) label = label.left(8);
    painter.drawText(QRect(labelsLeft, y, labelsWidth, textHeight), Qt::AlignLeft | Qt::AlignTop,
                     metrics.elidedText(label, Qt::ElideRight, labelsWidth));
  }
  const WaterfallRange& range = memory_.Range();
  const int barHeight = std::max(1, canvas.height() - textHeight);
  // Half a text height is left free above and below the bar, so the levels centred on its two ends
  // are not cut off.
  const int barTop = textHeight / 2;
  for (int y = 0; y < barHeight; ++y) {
    painter.setPen(QColor(WaterfallColour(1.0 - static_cast<double>(y) / (barHeight - 1))));
    painter.drawLine(scaleLeft, barTop + y, scaleLeft + 10, barTop + y);
  }
  painter.setPen(Qt::white);
  // At most four steps, fewer when the bar is short: 136 pixels with text 14 high would allow 7,
  // so 4 are taken, and a range of 0 to -80 is marked at 0, -20, -40, -60 and -80.
  const int steps = std::max(1, std::min(4, barHeight / (textHeight + 4)));
  for (int s = 0; s <= steps; ++s) {
    const double level = range.TopDb - (range.TopDb - range.BottomDb) * s / steps;
    const int y = barTop + (barHeight - 1) * s / steps;
    painter.drawLine(scaleLeft + 10, y, scaleLeft + 13, y);
    painter.drawText(QRect(scaleLeft + 15, y - textHeight / 2, 59, textHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, levelText_(level));
  }
}

// Shows or hides the dock and resizes the window so that the central widget ends at the height it
// had before. `height_` is the whole room taken, the dock with the handle above it. If 200 is
// asked for and the dock gets 196, `handle_` becomes 4, and hiding stores 196 + 4 = 200 again;
// without it the dock would shrink each time it is shown.
void WaterfallDock::SetShown(QMainWindow& window, bool shown) {
  if (shown == !isHidden()) return;
  // The window grows by the waterfall's height, so the plot keeps its size.
  if (!shown) height_ = height() + handle_;
  QWidget* central = window.centralWidget();
  const int before = central->height();
  if (shown) window.resize(window.width(), window.height() + height_);
  setVisible(shown);
  if (shown) {
    window.resizeDocks({this}, {height_}, Qt::Vertical);
    window.layout()->activate();
    // What the layout gives the handle above the dock, kept apart from its height.
    handle_ = height_ - height();
  }
  // Lays out at once; otherwise the central height read next would still be the old one and the
  // correction would be wrong.
  window.layout()->activate();
  const int now = central->height();
  // When showing, this evens out what the first resize missed; when hiding, it does all the
  // shrinking, as the central widget has just taken over the dock's room.
  if (now != before) window.resize(window.width(), window.height() + before - now);
}

// Each key's second function returns false for a value it cannot take, and ViewSettings then calls
// the third, the start state. Values are checked in full before anything is set, so a refused one
// leaves nothing half changed.
void WaterfallDock::AddKeys(ViewSettings& v) {
  // The height and the range first: showing the dock uses them.
  v.Add({"WaterfallHeight", [this] { return !isHidden() ? height() + handle_ : height_; },
         [this](const QVariant& value) {
           bool ok = false;
           const int height = value.toInt(&ok);
           if (!ok || height < 60 || height > 4000) return false;
           height_ = height;
           return true;
         },
         [this] { height_ = 200; }});
  // "axis": the level axis's range; "TOP:BOTTOM" in dBFS: set by hand.
  v.Add({"WaterfallRange",
         [this] {
           return HandRange1->isChecked()
                      ? QString("%1:%2").arg(RangeTop1->value()).arg(RangeBottom1->value())
                      : QString("axis");
         },
         [this](const QVariant& value) {
           const QString text = value.toString();
           if (text == "axis") {
             HandRange1->setChecked(false);
             return true;
           }
           const QStringList parts = text.split(':');
           bool ok[2] = {};
           // A missing part comes back as an empty text, which fails to convert, so "0" alone is
           // refused without reading past the list.
           const int top = parts.value(0).toInt(&ok[0]);
           const int bottom = parts.value(1).toInt(&ok[1]);
           if (parts.size() != 2 || !ok[0] || !ok[1] || top <= bottom ||
               top > RangeTop1->maximum() || bottom < RangeBottom1->minimum()) {
             return false;
           }
           // The box is checked last: coming from the axis range, the two values change silently
           // and a single RangeChanged follows with both in place.
           RangeTop1->setValue(top);
           RangeBottom1->setValue(bottom);
           HandRange1->setChecked(true);
           return true;
         },
         [this] {
           HandRange1->setChecked(false);
           RangeTop1->setValue(0);
           RangeBottom1->setValue(-80);
         }});
  v.Add({"Waterfall", [this] { return toggle_->isChecked(); },
         [this](const QVariant& value) {
           const QString text = value.toString();
           // Only the two words a stored bool is written as are taken; a plain conversion to bool
           // would read other words as true.
           if (text != "true" && text != "false") return false;
           // A real change fires `toggled`, and the handler set up in AddWaterfall shows or hides
           // the dock.
           toggle_->setChecked(text == "true");
           return true;
         },
         [this] { toggle_->setChecked(false); }});
}

// Brings label, Escape key and state line in step with the memory; to be called after a record is
// recalled or released. The first call makes the label as a child of `plot`, and later calls keep
// that one.
void WaterfallDock::ShowPast(QWidget* plot) {
  if (pastLabel_ == nullptr) {
    // Escape returns from a past record; otherwise it cancels, as ever.
    pastEscape_ = new QShortcut(QKeySequence(Qt::Key_Escape), parentWidget());
    connect(pastEscape_, &QShortcut::activated, this, &WaterfallDock::LiveClicked);
    pastLabel_ = new QLabel(plot);
    pastLabel_->setObjectName("PastRecordLabel");
    pastLabel_->setStyleSheet(
        "QLabel { background: rgba(255, 255, 224, 230); border: 1px solid #808080; padding: 1px 4px; }");
    // Clicks and moves on the label reach the plot beneath it.
    pastLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  const KeptRecord* past = memory_.Recalled();
  pastEscape_->setEnabled(past != nullptr);
  pastLabel_->setText(past ? PastText(past->Number, past->Time) : QString());
  pastLabel_->adjustSize();
  pastLabel_->setVisible(past != nullptr);
  // Only after the text, size and visibility are set: the centring needs the final width, and a
  // label not visible is not moved.
  PlacePastLabel();
  ShowState();
}

// Takes over the instrument's current span, range and cursor frequencies. The label over the plot
// is placed even while the dock is hidden, since it belongs to the plot.
void WaterfallDock::Follow(Instrument& instrument) {
  PlacePastLabel();
  if (isHidden()) return;
  // The plot's span and columns, and the level axis's range unless set by hand.
  SetCursors(instrument.FollowInMemory(HandRange1->isChecked() ? std::optional(HandRange())
                                                               : std::nullopt));
  Changed();
}

// While the dock is hidden the instrument is not even asked to keep the record, so this path adds
// no lines for that time.
void WaterfallDock::Keep(Instrument& instrument, ChannelMode mode) {
  if (!isHidden() && instrument.KeepInMemory(mode)) Follow(instrument);
}

QImage WaterfallDock::ReportPicture(const Instrument& instrument) const {
  return isHidden() ? QImage() : instrument.MemoryPicture(tr("Waterfall"));
}

// Makes the menu item and the dock, both owned by the window, and connects them. The functions
// given to the dock hold `widgets` and `instrument` by reference, so both must live as long as it
// is in use.
WaterfallDock* AddWaterfall(QMainWindow& window, MainWidgets& widgets, Instrument& instrument) {
  AnalysisMenu& analysis = *widgets.Analysis1;
  QAction* toggle = widgets.Waterfall1 = new QAction("Waterfall", &window);
  toggle->setObjectName("Waterfall1");
  toggle->setCheckable(true);
  const QList<QAction*> items = analysis.Menu->actions();
  // Right after the measurements item; if that is the last one, `value` gives null and the item is
  // appended.
  analysis.Menu->insertAction(items.value(items.indexOf(analysis.Measurements1) + 1), toggle);
  PlotView* plot = widgets.Image1;
  auto* dock = widgets.WaterfallDock1 = new WaterfallDock(
      &window, toggle, instrument.Memory, [&window, plot] { return plot->mapTo(&window, QPoint(0, 0)).x(); },
      [&widgets, &analysis, &instrument](double dbfs) {
        // In the unit chosen, for the channel the lines show.
        const LevelFormat format = instrument.ReadingFormat(
            analysis.Unit(), FirstChannel(static_cast<ChannelMode>(widgets.ModeButtons->checkedId())));
        return format.Level ? format.Level(dbfs)
                            : NumberText(dbfs, 0, "dBFS", instrument.Plot1.DecimalSeparator);
      });
  window.addDockWidget(Qt::BottomDockWidgetArea, dock);
  QObject::connect(dock, &WaterfallDock::FreezeToggled, dock,
                   [&instrument](bool frozen) { instrument.Memory.SetFrozen(frozen); });
  QObject::connect(dock, &WaterfallDock::RangeChanged, dock, [dock, &instrument] { dock->Follow(instrument); });
  QObject::connect(toggle, &QAction::toggled, dock, [&window, dock, &instrument](bool shown) {
    // Nothing to do when the dock is already as asked, so Hidden is not sent without a real
    // change.
    if (shown == !dock->isHidden()) return;
    dock->SetShown(window, shown);
    if (shown) {
      // After SetShown, as Follow stops early for a hidden dock.
      dock->Follow(instrument);
    } else {
      emit dock->Hidden();
    }
  });
  dock->ShowPast(plot);
  return dock;
}

void WaterfallDock::PlacePastLabel() {
  // Centred below the frequency labels.
  if (pastLabel_ == nullptr || !pastLabel_->isVisible()) return;
  const QWidget* plot = pastLabel_->parentWidget();
  // An 800 pixel plot and a 200 pixel label give x = 300; a label wider than the plot starts at
  // its left edge, keeping the beginning of the text readable.
  pastLabel_->move(std::max(0, (plot->width() - pastLabel_->width()) / 2), 32);
}

}  // namespace kalvaro
