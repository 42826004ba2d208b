/*
 * Shows the reading under the pointer in the status bar and copies the tables or the picture to
 * the clipboard. PlotHand remembers the pointer's last x and asks its Sources functions anew for
 * whatever else changes: the reading, the channels drawn, the picture and the separator.
 * AddPlotHand binds these to the instrument. Moves in the view lead to PointerAt, which Refresh
 * repeats for a pointer at rest, while CopyTables joins the measurement table with the marker
 * tools' rows.
 */
#include "app/plot_hand.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStringList>
#include <algorithm>
#include <cstdio>

#include "app/analysis_menu.h"
#include "app/main_widgets.h"
#include "app/marker_tools.h"
#include "app/plot_view.h"
#include "app/status_sections.h"
#include "app/texts.h"
#include "display/instrument.h"
#include "display/view_state.h"
#include "dsp/analysis_pipeline.h"
#include "dsp/measurements.h"

namespace kalvaro {
namespace {

// The format must take exactly one double; a result over 63 characters is cut. "%.1f dB" with
// 61.24 gives "61.2 dB".
QString Printed(const char* format, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return QString::fromLatin1(buffer);
}

QString Said(const char* english) {
  return QString::fromStdString(FigureWords(english));
}

// A figure's text as the panel writes it, without its name in front.
QString ValueOf(const Measurements& m, FigureId id) {
  const std::string name = FigureName(id);
  std::string text = FigureText(m, id, FigureWords);
  // rfind from position 0 matches only at the start, so the name is removed just there, with the
  // blank after it: for a name "SNR", "SNR 61.2 dB" becomes "61.2 dB".
  if (text.rfind(name + " ", 0) == 0) text.erase(0, name.size() + 1);
  if (const std::string note = FigureNote(m, id, FigureWords); !note.empty()) {
    text += " (" + note + ")";
  }
  return QString::fromStdString(text);
}

}  // namespace

// Each row has five cells separated by tabs, empty ones included, so the columns stay aligned when
// pasted. The Analysis pointers are used unchecked and must not be null.
QString MeasurementTableText(const std::vector<TableChannel>& channels) {
  if (channels.empty()) return {};
  QStringList rows;
  rows << QStringList{PlotHand::tr("Channel"), PlotHand::tr("Figure"), PlotHand::tr("Value"),
                      PlotHand::tr("Mean"), PlotHand::tr("95 % interval")}
              .join('\t');
  for (const TableChannel& channel : channels) {
    const Measurements& m = channel.Analysis->Figures();
    const FigureHistory& history = channel.Analysis->History();
    if (m.HasFundamental) {
      rows << QStringList{channel.Name, PlotHand::tr("fundamental"),
                          QString::fromStdString(FormatHz(m.Fundamental.Hz, m.BinHz)) + ", " +
                              Printed("%.2f dBFS", m.Fundamental.Dbfs),
                          {}, {}}
                  .join('\t');
    }
    for (const FigureId id : AllFigures) {
      QString mean;
      QString interval;
      // Figures that are not exact, or come from an invalid measurement, keep both cells empty.
      if (m.Valid && FigureOf(m, id).Is == Figure::Kind::Exact) {
        const Spread s = history.Of(id);
        // The mean needs at least two records; the interval's wording is left to SpreadText at any
        // count.
        if (s.Count >= 2) {
          mean = id == FigureId::Enob ? Said("%1 bits").arg(Printed("%.2f", s.Mean))
                                      : Printed("%.1f dB", s.Mean);
        }
        interval = QString::fromStdString(SpreadText(s, id, FigureWords));
      }
      rows << QStringList{channel.Name, QString::fromLatin1(FigureName(id)), ValueOf(m, id), mean,
                          interval}
                  .join('\t');
    }
  }
  return rows.join('\n');
}

// The window owns the object as its parent. The status, state, markers and pipeline are kept as
// references and must outlive it.
PlotHand::PlotHand(QMainWindow& window, PlotView* view, StatusSections& status,
                   const ViewState& state, MarkerTools& markers,
                   const AnalysisPipeline& pipeline, Sources sources)
    : QObject(&window),
      status_(status),
      state_(state),
      markers_(markers),
      pipeline_(pipeline),
      sources_(std::move(sources)) {
  Edit1 = window.menuBar()->addMenu("Edit");
  Edit1->setObjectName("Edit1");
  CopyTables1 = Edit1->addAction("Copy tables", this, &PlotHand::CopyTables);
  CopyTables1->setObjectName("CopyTables1");
  CopyPlot1 = Edit1->addAction("Copy plot", this, &PlotHand::CopyPlot);
  CopyPlot1->setObjectName("CopyPlot1");
  // The y is dropped, since the reading depends on the column alone.
  connect(view, &PlotView::PointerMoved, this, [this](int x, int) { PointerAt(x); });
  connect(view, &PlotView::PointerLeft, this, &PlotHand::PointerGone);
  Retranslate();
}

void PlotHand::Retranslate() {
  Edit1->setTitle(tr("Edit"));
  CopyTables1->setText(tr("Copy tables"));
  CopyPlot1->setText(tr("Copy plot"));
}

void PlotHand::PointerAt(int x) {
  // Stored even when there is nothing to read, so Refresh can show a value as soon as a source
  // exists.
  pointerX_ = x;
  const std::optional<ReadingSource> source = sources_.Reading();
  if (!source) {
    status_.Set(StatusSection::Pointer, {});
    return;
  }
  status_.Set(StatusSection::Pointer, PointerReadoutOf(state_, *source, x, sources_.Separator()));
}

void PlotHand::Refresh() {
  // -1 stands for a pointer outside the plot; 0 is a valid column.
  if (pointerX_ >= 0) PointerAt(pointerX_);
}

void PlotHand::PointerGone() {
  pointerX_ = -1;
  status_.Set(StatusSection::Pointer, {});
}

std::vector<TableChannel> PlotHand::Channels() const {
  // Indexed by the value of AnalysedChannel, so the order must follow that enum.
  static const char* const Names[] = {QT_TR_NOOP("Channel 1"), QT_TR_NOOP("Channel 2"),
                                      QT_TR_NOOP("Channel 1 - 2")};
  std::vector<TableChannel> shown;
  for (const AnalysedChannel c : sources_.Drawn()) {
    const QString name = tr(Names[static_cast<int>(c)]);
    // A channel drawn twice is listed once, at its first place: channels 1, 2, 1 give 1, 2.
    const bool again = std::any_of(shown.begin(), shown.end(),
                                   [&](const TableChannel& t) { return t.Name == name; });
    if (!again) shown.push_back({name, &pipeline_.Channel(c)});
  }
  return shown;
}

QString PlotHand::TablesText() const {
  const std::vector<TableChannel> channels = Channels();
  if (channels.empty()) return {};
  return MeasurementTableText(channels) + "\n\n" + markers_.TableRowsText() + "\n";
}

void PlotHand::CopyTables() {
  // A text field takes Ctrl+C itself; a selectable text (the measurements
  // panel) does not, so its selection is copied here.
  if (const auto* label = qobject_cast<const QLabel*>(QApplication::focusWidget());
      label != nullptr && label->hasSelectedText()) {
    QApplication::clipboard()->setText(label->selectedText());
    return;
  }
  const QString text = TablesText();
  // With nothing drawn the text is empty, and the clipboard keeps what it had.
  if (!text.isEmpty()) QApplication::clipboard()->setText(text);
}

void PlotHand::CopyPlot() {
  const QImage picture = sources_.Picture();
  if (!picture.isNull()) QApplication::clipboard()->setImage(picture);
}

// Call it once Status, Markers1 and Analysis1 are set: the first two are dereferenced here and the
// third is copied into the reading function. That function and two others keep a reference to
// `instrument`, which must outlive the object.
PlotHand* AddPlotHand(QMainWindow& window, MainWidgets& widgets, const Instrument& instrument,
                      std::function<QImage()> picture) {
  const AnalysisMenu* analysis = widgets.Analysis1;
  return widgets.Hand1 = new PlotHand(
             window, widgets.Image1, *widgets.Status, instrument.View, *widgets.Markers1,
             instrument.Pipeline,
             {[&instrument, analysis]() -> std::optional<ReadingSource> {
                // front() needs at least one channel drawn; the reading is that of the first.
                if (instrument.Drawn().empty()) return std::nullopt;
                return instrument.ReadingOf(instrument.Drawn().front(), analysis->DbView());
              },
              [&instrument] { return instrument.Drawn(); }, std::move(picture),
              [&instrument] { return instrument.Plot1.DecimalSeparator; }});
}

}  // namespace kalvaro
