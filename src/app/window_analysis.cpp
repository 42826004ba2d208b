// The "Analysis" menu's handlers and the texts beside the plot: markers,
// averages, the measurements panel, the readout and the references' status,
// each shown from the instrument's state; the report, the vertical settings
// and the unit of levels, "Reset view", and the window's texts in one
// language at a time ("Texts": every caption, item and tooltip renewed when
// the language changes).
#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QSlider>

#include "app/analysis_menu.h"
#include "app/dialog_host.h"
#include "app/measurement_control.h"
#include "app/marker_tools.h"
#include "app/measurements_panel.h"
#include "app/reference_menu.h"
#include "app/sa.h"
#include "app/plot_layout.h"
#include "app/span_control.h"
#include "app/status_sections.h"
#include "app/level_axis.h"
#include "app/texts.h"
#include "app/time_view_dock.h"
#include "app/plot_hand.h"
#include "app/waterfall_dock.h"
#include "app/vertical_dialog.h"
#include "app/view_settings.h"

namespace kalvaro {

bool TSpec::MoveActiveMarker(int bins) {
  if (!View.MoveActive(bins, Plot1.Span, Plot1.BinWidth)) return false;
  PlotChanged();
  return true;
}

bool TSpec::MoveActiveMarkerToEnd(bool last) {
  const auto [first, end] = View.BinsShown();
  if (!View.PlaceActive(last ? end : first)) return false;
  PlotChanged();
  return true;
}

void TSpec::RemoveMarkersClick() {
  View.Markers = {};
  PlotChanged();
}

void TSpec::AverageChange() {
  Session.UpdateSettings(Choices());
  UpdateAverageText();
}

QString TSpec::AverageText() const {
  return Status->Text(StatusSection::Average);
}

void TSpec::UpdateAverageText() {
  Status->Set(StatusSection::Average, Session.AverageText(Choices()));
}

void TSpec::MeasurementsToggle(bool shown) {
  if (shown == measurementsPanel_->isVisible()) return;
  // The window grows by the panel's width, so that the plot and the controls
  // keep their places, and shrinks back when it goes.
  KeepClientSize(this, [&] { measurementsPanel_->setVisible(shown); });
  if (shown) UpdateMeasurements();
}

QString TSpec::MeasurementsText() const {
  return measurementsPanel_->isVisible() ? measurementsPanel_->Text() : QString();
}

void TSpec::UpdateMeasurements() {
  if (measurementsPanel_ == nullptr || !measurementsPanel_->isVisible()) return;
  const std::string text = Session.MeasurementsBody(Analysis1->Unit(), FigureWords);
  measurementsPanel_->SetText(text.empty() ? tr("No record analysed yet.").toStdString() : text);
}

void TSpec::AnalysisViewChange() {
  Span1->SetDbView(Analysis1->DbView());
  UpdateAmplitudeControls();
  Redraw();
}

void TSpec::AnalysisWindowChange() {
  // The channels analysed so far, analysed again alone with the new window.
  if (Session.AnalyseWindowAgain(Choices())) UpdateAverageText();
  Redraw();
}

void TSpec::UpdateReadouts() {
  const MarkerTexts texts = Session.Readouts(Choices());
  Status->Set(StatusSection::Readout, texts.Readout);
  Markers1->UpdateTable(texts.Reading[0], texts.Reading[1], References1->References(),
                        Plot1.DecimalSeparator, View.Levels);
  ShowMarkersOf(View, texts, Plot1);
  if (Hand1 != nullptr) Hand1->Refresh();
}

QString TSpec::ReadoutText() const {
  return Status->Label(StatusSection::Readout)->text();
}

QString TSpec::StatusSectionText(StatusSection section) const {
  return Status->Text(section);
}

QString TSpec::AboveBandText() const {
  return Session.Notice();
}

void TSpec::UpdateReferenceStatus() {
  const ReferenceStatus status = Session.ReferencesStatus(Choices());
  Status->Set(StatusSection::Reference, status.Text, status.Tip);
}

ReportContent TSpec::Report() const {
  ReportContent r = Session.Report(Choices(), Markers1->Harmonics());
  r.Measurements =
      QString::fromStdString(Session.MeasurementsBody(Analysis1->Unit(), FigureWords));
  r.TimeView = TimeView1->ReportPicture();
  if (r.TimeView) r.TimeViewNote = TimeView1->ReadoutText();
  r.Waterfall = WaterfallDock1->ReportPicture(Session);
  return r;
}

void TSpec::PrintReportClick() {
  files_.PrintReport([this] { return Report(); });
}

void TSpec::ExportReportClick() {
  Show(files_.ExportReport([this] { return Report(); }));
}

void TSpec::VerticalSettingsClick() {
  VerticalChoice choice;
  choice.Channels = Session.Vertical;
  // The records to calibrate on: channel 1's last (measured or loaded), and
  // channel 2's once the oscilloscope has sent one (a measurement of
  // channel 1 alone leaves it zeros, which is no record to calibrate on).
  if (Newest1.Has1) choice.Records[0] = &Newest1.Samples1;
  if (Newest2.Has2) choice.Records[1] = &Newest2.Samples2;
  // The dialog fetches a record of the channel it calibrates itself, in any
  // mode; the record goes to the dialog alone, never to the plot, the
  // averages or the history.
  choice.Fetch = [this](int channel, QString* said) {
    return measurement_->FetchChannel(channel, ComPortSettings, said);
  };
  if (!dialogs_.ExecVerticalSettings(this, choice)) return;
  Session.Vertical = choice.Channels;
  Redraw();
  UpdateMeasurements();
}

void TSpec::UnitChange() {
  Redraw();
  UpdateMeasurements();
}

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

void TSpec::ChooseTexts(int item) {
  const TextLanguage language = AllTextLanguages[static_cast<std::size_t>(item)];
  TextItems[static_cast<std::size_t>(item)]->setChecked(true);
  if (language == TextsInUse()) return;
  if (!UseTexts(language)) TextItems[0]->setChecked(true);
  // At once, not only when the posted LanguageChange arrives.
  RetranslateUi();
}

void TSpec::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) RetranslateUi();
  QMainWindow::changeEvent(event);
}

void TSpec::RetranslateUi() {
  if (Texts1 == nullptr) return;  // not built yet
  RetranslateWidgets();
  Level1->Retranslate();
  Hand1->Retranslate();
  measurement_->Retranslate();
  measurementsPanel_->Retranslate();
  TimeView1->Retranslate();
  WaterfallDock1->Retranslate();
  UpdateMeasurements();
  UpdateAverageText();
  // The picture's own texts (notices, labels) in the new language, and the
  // references' status before anything is drawn.
  Redraw();
}

}  // namespace kalvaro
