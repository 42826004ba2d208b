/*
 * Moves the left marker from peak to peak, supplies harmonic marks to the plot and fills a
 * dockable table with the marker readings. The spectrum is fetched through source_ when it is
 * needed, and an empty answer makes the peak commands do nothing. A peak found is handed as a bin
 * number to placeLeft_; the markers themselves are not changed here. The drawing and the table
 * both take their harmonics from Harmonics(). UpdateTable() rebuilds the cells, and the text
 * methods read them back from the widget, so copied text matches the last update.
 */
#include "app/marker_tools.h"

#include <QAction>
#include <QDockWidget>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMainWindow>
#include <QMenu>
#include <QStringList>
#include <QTableWidget>
#include <algorithm>
#include <array>
#include <cmath>

#include "app/plot_layout.h"
#include "display/db_grid.h"
#include "display/frequency_label.h"
#include "display/number_text.h"
#include "display/plot.h"
#include "dsp/window_function.h"

namespace kalvaro {

MarkerTools::MarkerTools(QMenu* menu, QAction* before, QMainWindow* window, Plot& plot,
                         SourceFn source, PlaceFn placeLeft)
    : QObject(window),
      window_(window),
      plot_(plot),
      source_(std::move(source)),
      placeLeft_(std::move(placeLeft)) {
  MarkerToPeak1 = new QAction("Marker to peak", this);
  MarkerToPeak1->setObjectName("MarkerToPeak1");
  connect(MarkerToPeak1, &QAction::triggered, this, &MarkerTools::MarkerToPeak);
  NextPeakLeft1 = new QAction("Next peak left", this);
  NextPeakLeft1->setObjectName("NextPeakLeft1");
  connect(NextPeakLeft1, &QAction::triggered, this, [this] { NextPeak(-1); });
  NextPeakRight1 = new QAction("Next peak right", this);
  NextPeakRight1->setObjectName("NextPeakRight1");
  connect(NextPeakRight1, &QAction::triggered, this, [this] { NextPeak(+1); });
  HarmonicMarkers1 = new QAction("Harmonic markers", this);
  HarmonicMarkers1->setObjectName("HarmonicMarkers1");
  HarmonicMarkers1->setCheckable(true);
  connect(HarmonicMarkers1, &QAction::toggled, this, &MarkerTools::HarmonicsToggled);
  MarkerTable1 = new QAction("Marker table", this);
  MarkerTable1->setObjectName("MarkerTable1");
  MarkerTable1->setCheckable(true);
  for (QAction* a :
       {MarkerToPeak1, NextPeakLeft1, NextPeakRight1, HarmonicMarkers1, MarkerTable1}) {
    menu->insertAction(before, a);
    // Their keys (WindowKeys) work wherever the focus is in the window.
    window->addAction(a);
  }

  TablePanel = new QDockWidget("Markers", window);
  TablePanel->setObjectName("MarkerTablePanel");
  TablePanel->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable);
  table_ = new QTableWidget(0, 3, TablePanel);
  table_->setHorizontalHeaderLabels({{}, {}, {}});
  table_->verticalHeader()->hide();
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->horizontalHeader()->setStretchLastSection(true);
  // Rows one line high, and room for the rows the table has without
  // references: both markers, their difference and the harmonics H2..H10.
  constexpr int RowsShown = 12;
  const int row = table_->fontMetrics().height() + 6;
  table_->verticalHeader()->setMinimumSectionSize(row);
  table_->verticalHeader()->setDefaultSectionSize(row);
  table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // With a font 15 pixels high a row is 21 pixels, so the twelve rows take 252; the header and the
  // frame at top and bottom come on top.
  table_->setMinimumHeight(table_->horizontalHeader()->sizeHint().height() + RowsShown * row +
                           2 * table_->frameWidth());
  // Wide enough for its widest usual cells, each column as wide as its texts.
  const QFontMetrics m = table_->fontMetrics();
  const int padding = 2 * m.horizontalAdvance('M');
  // The first two columns follow their contents, and the last one stretches over whatever width is
  // left.
  table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  table_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  table_->setMinimumWidth(std::max(240, m.horizontalAdvance(QStringLiteral("H10 alias")) +
                                            m.horizontalAdvance(QStringLiteral("99.999 kHz")) +
                                            m.horizontalAdvance(QStringLiteral("-199.9 dBFS")) +
                                            3 * padding + 2 * table_->frameWidth()));
  TablePanel->setWidget(table_);
  window->addDockWidget(Qt::RightDockWidgetArea, TablePanel);
  // Hidden to match MarkerTable1, which starts unchecked.
  TablePanel->hide();
  connect(MarkerTable1, &QAction::toggled, this, [this](bool shown) {
    // Closing the panel by its own button unchecks the action, which leads back here with the
    // panel already gone. Returning then keeps the window from being resized for a change that has
    // already happened.
    if (shown == TablePanel->isVisible()) return;
    // The window grows by the table's width so that the plot keeps its size.
    KeepClientSize(window_, [&] { TablePanel->setVisible(shown); });
  });
  connect(TablePanel, &QDockWidget::visibilityChanged, this, [this](bool visible) {
    // The signal also reports false when another dock's tab covers the panel. The panel still
    // counts as visible then, so the check mark stays.
    if (!visible && MarkerTable1->isChecked() && !TablePanel->isVisible()) {
      MarkerTable1->setChecked(false);
    }
  });
  Retranslate();
}

void MarkerTools::Retranslate() {
  MarkerToPeak1->setText(tr("Marker to peak"));
  NextPeakLeft1->setText(tr("Next peak left"));
  NextPeakRight1->setText(tr("Next peak right"));
  HarmonicMarkers1->setText(tr("Harmonic markers"));
  MarkerTable1->setText(tr("Marker table"));
  TablePanel->setWindowTitle(tr("Markers"));
  table_->setHorizontalHeaderLabels({tr("Marker"), tr("Frequency"), tr("Level")});
}

// Gives the first and last bin that lie inside the span and may count as peaks. With bins 10 Hz
// apart, a span from 95 to 205 Hz gives 10 to 20. The 1e-9 keeps a bin lying right on an edge when
// the division comes out slightly off, such as 10.0000000001, which would otherwise round up to
// 11. The first can exceed the last when no bin is left, so callers must cope with an empty range.
std::pair<int, int> MarkerTools::BinsShown(const Source& s) const {
  const double bw = plot_.BinWidth;
  const int count = static_cast<int>(s.Levels.size());
  int lo = static_cast<int>(std::ceil(plot_.Span.StartHz / bw - 1e-9));
  int hi = static_cast<int>(std::floor(plot_.Span.StopHz / bw + 1e-9));
  // DC is no peak: the bins a tone at 0 Hz owns are left out.
  const int dc = s.Db && s.Sound != nullptr ? InfoOf(s.Sound->Window).MainLobeBins : 0;
  // In the linear view `dc` is 0, which still leaves out bin 0 itself.
  lo = std::max(lo, dc + 1);
  hi = std::min(hi, count - 1);
  return {lo, hi};
}

void MarkerTools::MarkerToPeak() {
  const std::optional<Source> s = source_();
  if (!s) return;
  const auto [lo, hi] = BinsShown(*s);
  const int best = HighestBin(s->Levels, lo, hi);
  // A negative bin means nothing was found, and the marker stays where it is.
  if (best < 0) return;
  placeLeft_(best);
}

void MarkerTools::NextPeak(int direction) {
  const std::optional<Source> s = source_();
  if (!s) return;
  const auto [lo, hi] = BinsShown(*s);
  const ViewSpan& span = plot_.Span;
  const double bw = plot_.BinWidth;
  // Without a left marker the search enters from the far side, one bin outside the range:
  // leftwards from hi + 1, rightwards from lo - 1.
  int from = direction < 0 ? hi + 1 : lo - 1;
  int column = -1;
  if (plot_.Markers.LeftSet) {
    column = plot_.Markers.MarkerLeftX;
    // The highest bin of the marker's column: where it reads.
    const BinRange bins = BinsOfColumn(span, column, bw);
    // When zoomed in far enough, a column can be narrower than a bin and contain none, so First
    // exceeds Last. The bin nearest to the column's frequency is used instead: 1234 Hz with 10 Hz
    // bins gives bin 123.
    from = bins.First <= bins.Last ? HighestBin(s->Levels, bins.First, bins.Last) : -1;
    if (from < 0) from = static_cast<int>(std::lround(span.HzAt(column) / bw));
  }
  // Peaks in the marker's own column are passed over.
  for (int k = from;;) {
    // The qualifier is needed because the member of the same name hides the free function. Each
    // round goes on from the peak just found, until a negative bin says there are no more.
    k = kalvaro::NextPeak(s->Levels, k, direction, lo, hi);
    if (k < 0) return;
    const int x = span.ColumnOf(k * bw);
    // Several bins can share one column, and going to a peak there would not visibly move the
    // marker. From column 7, a peak at bin 42 also in column 7 is skipped and one at bin 47 in
    // column 8 is taken.
    if (x != column) {
      placeLeft_(k);
      return;
    }
  }
}

// Empty unless the action is checked and the source is a dB spectrum with its figures, so callers
// can draw or list the result without checking the view themselves.
std::vector<HarmonicMark> MarkerTools::Harmonics() const {
  if (!HarmonicMarkers1->isChecked()) return {};
  const std::optional<Source> s = source_();
  if (!s || !s->Db || s->Figures == nullptr) return {};
  return HarmonicMarksOf(*s->Figures);
}

void MarkerTools::DrawInto(Plot& plot) { DrawHarmonicMarks(plot, Harmonics()); }

void MarkerTools::UpdateTable(const std::optional<MarkerReading>& left,
                              const std::optional<MarkerReading>& right,
                              const std::vector<ReferenceTrace>& references,
                              const QString& separator, const LevelFormat& format) {
  std::vector<std::array<QString, 3>> rows;
  // The pairs point at the optional readings, hence the double dereference below: first the
  // pointer, then the optional, which must be tested in between.
  const std::pair<const char*, const std::optional<MarkerReading>*> markers[] = {{"L", &left},
                                                                                 {"R", &right}};
  for (const auto& [name, reading] : markers) {
    if (!*reading) continue;
    rows.push_back({name, ReadingFrequencyText(**reading, separator),
                    ReadingLevelText(**reading, separator, format)});
  }
  if (left && right) {
    if (const auto d = DifferenceOf(*left, *right, separator, format)) {
      rows.push_back({QString::fromUtf8("\u0394 R - L"), d->Frequency, d->Level});
    }
  }
  // Each marker against each reference shown: the live level less the
  // reference's, read the same way at the same bin; nothing where the two
  // lie on other bins.
  std::optional<WindowKind> window;
  for (const auto& [name, reading] : markers) {
    // Linear readings and those flagged Beyond get no comparison with the references.
    if (!*reading || !(*reading)->Db || (*reading)->Beyond) continue;
    for (const ReferenceTrace& ref : references) {
      if (!ref.Shown) continue;
      // Fetched at most once, and only when a shown reference needs it. Hann stands in when the
      // source has no sound to name its window.
      if (!window) {
        const std::optional<Source> s = source_();
        window = s && s->Sound != nullptr ? s->Sound->Window : WindowKind::Hann;
      }
      const ReferenceLevel level = ReadReference(ref, **reading, plot_.BinWidth, *window);
      // A live level of -20.0 against a reference of -26.5 reads 6.5 dB; without a reference level
      // the reason takes the cell. Passing both names in one arg() call keeps a "%1" inside a
      // reference's name from being replaced.
      rows.push_back({QString::fromUtf8("\u0394 %1 - %2").arg(name, ref.Name),
                      ReadingFrequencyText(**reading, separator),
                      level.Dbfs ? NumberText((*reading)->Level - *level.Dbfs, 1, "dB", separator)
                                 : level.Reason});
    }
  }
  for (const HarmonicMark& h : Harmonics()) {
    // The frequency comes from the bin: bin 80 at 12.5 Hz a bin reads as 1000 Hz.
    rows.push_back({(h.Aliased ? tr("H%1 alias") : QString("H%1")).arg(h.Order),
                    FrequencyLabel(h.Bin * plot_.BinWidth, 4, separator).ToQString(),
                    NumberText(h.Dbc, 1, "dBc", separator)});
  }
  // Shrinking drops the surplus rows with their items; rows added have no items yet, so the loop
  // creates those and reuses the rest.
  table_->setRowCount(static_cast<int>(rows.size()));
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    for (int c = 0; c < 3; ++c) {
      QTableWidgetItem* item = table_->item(r, c);
      if (item == nullptr) {
        item = new QTableWidgetItem;
        table_->setItem(r, c, item);
      }
      item->setText(rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]);
    }
  }
}

QString MarkerTools::TableRowsText() const {
  QStringList header;
  for (int c = 0; c < table_->columnCount(); ++c) {
    const QTableWidgetItem* item = table_->horizontalHeaderItem(c);
    header << (item != nullptr ? item->text() : QString());
  }
  // An empty table yields the header line alone, without a line break after it.
  if (table_->rowCount() == 0) return header.join('\t');
  // Passing true reads the cells even while the panel is closed.
  return header.join('\t') + '\n' + TableText(true);
}

QString MarkerTools::TableText(bool hidden) const {
  if (!hidden && !TablePanel->isVisible()) return {};
  QStringList lines;
  for (int r = 0; r < table_->rowCount(); ++r) {
    QStringList cells;
    for (int c = 0; c < table_->columnCount(); ++c) {
      // A cell without an item becomes an empty text, so the tabs still line up with the columns.
      cells << (table_->item(r, c) != nullptr ? table_->item(r, c)->text() : QString());
    }
    lines << cells.join('\t');
  }
  return lines.join('\n');
}

}  // namespace kalvaro
