// The plot under the hand: the readout of the frequency and level under the
// pointer (the status bar's pointer section, beside the markers' readout),
// and the "Edit" menu's copies: "Copy tables" (Ctrl+C) puts the measurement
// table and the marker table on the clipboard as tab-separated text, "Copy
// plot" (Ctrl+Shift+C) the plot's picture. A text field with the focus keeps
// Ctrl+C for itself, and a selection in the measurements panel's text is
// copied as it is.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "display/marker_readout.h"
#include "dsp/analysis_pipeline.h"

class QAction;
class QImage;
class QMainWindow;
class QMenu;

namespace kalvaro {

class Instrument;
class MainWidgets;
class MarkerTools;
class PlotView;
class StatusSections;
struct ViewState;

// One channel's part of the measurement table.
struct TableChannel {
  QString Name;  // "Channel 1"
  const ChannelAnalysis* Analysis = nullptr;
};

// The measurement table of the channels shown: a header row, then per
// channel its fundamental and each figure with the mean and 95 % interval of
// its history, cells separated by tabs, rows by newlines; the texts and
// digits of the measurements panel. Empty without a channel.
QString MeasurementTableText(const std::vector<TableChannel>& channels);

class PlotHand : public QObject {
  Q_OBJECT
 public:
  struct Sources {
    // What the markers of the first channel drawn read; none while nothing
    // is drawn.
    std::function<std::optional<ReadingSource>()> Reading;
    // The channels drawn, in order, for the measurement table.
    std::function<std::vector<AnalysedChannel>()> Drawn;
    // The plot's picture; null until something is drawn.
    std::function<QImage()> Picture;
    std::function<QString()> Separator;
  };

  PlotHand(QMainWindow& window, PlotView* view, StatusSections& status, const ViewState& state,
           MarkerTools& markers, const AnalysisPipeline& pipeline, Sources sources);

  // Every text again, in the language in use.
  void Retranslate();

  // The readout for the pointer over column x (empty: nothing drawn), and
  // the pointer gone.
  void PointerAt(int x);
  void PointerGone();
  // The readout again for the pointer where it is, over a new picture.
  void Refresh();
  // What "Copy tables" puts on the clipboard: the measurement table, an
  // empty line, the marker table (each with its header row); empty while
  // nothing is drawn.
  QString TablesText() const;
  // The channels drawn, each once, with their names.
  std::vector<TableChannel> Channels() const;
  void CopyTables();
  void CopyPlot();

  QMenu* Edit1 = nullptr;
  QAction* CopyTables1 = nullptr;
  QAction* CopyPlot1 = nullptr;

 private:
  StatusSections& status_;
  const ViewState& state_;
  MarkerTools& markers_;
  const AnalysisPipeline& pipeline_;
  Sources sources_;
  int pointerX_ = -1;
};

// The window's hand (widgets.Hand1) over the instrument's plot and the first
// channel drawn; `picture` is the plot's picture as the window shows it.
PlotHand* AddPlotHand(QMainWindow& window, MainWidgets& widgets, const Instrument& instrument,
                      std::function<QImage()> picture);

}  // namespace kalvaro
