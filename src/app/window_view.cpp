// The window's part of the view settings: which of its choices are kept
// between runs, and "Reset view", which takes the window back to its state at
// first start.
#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QMenuBar>
#include <QSlider>
#include <algorithm>

#include "app/analysis_menu.h"
#include "app/level_axis.h"
#include "app/reference_menu.h"
#include "app/span_control.h"
#include "app/sa.h"
#include "app/screen_fit.h"
#include "app/texts.h"
#include "app/time_view_dock.h"
#include "app/view_settings.h"
#include "display/db_grid.h"
#include "display/view_span.h"

namespace kalvaro {
namespace {

// A group's item by its data index; false when the index is not one of them.
template <std::size_t N>
bool CheckItem(const std::array<QAction*, N>& items, const QVariant& value) {
  bool ok = false;
  const int index = value.toInt(&ok);
  if (!ok || index < 0 || index >= static_cast<int>(N)) return false;
  items[static_cast<std::size_t>(index)]->setChecked(true);
  return true;
}

template <std::size_t N>
int CheckedIndex(const std::array<QAction*, N>& items) {
  for (std::size_t i = 0; i < N; ++i) {
    if (items[i]->isChecked()) return static_cast<int>(i);
  }
  return 0;
}

bool TakeBool(QAction* action, const QVariant& value) {
  const QString text = value.toString();
  if (text != "true" && text != "false") return false;
  action->setChecked(text == "true");
  return true;
}

}  // namespace

void TSpec::AddViewKeys() {
  ViewSettings& v = *viewSettings_;
  AnalysisMenu& a = *Analysis1;
  // First, so that what the others show comes in the language chosen.
  v.Add({"Texts", [] { return TextsKey(TextsInUse()); },
         [this](const QVariant& value) {
           const std::optional<TextLanguage> language =
               value.typeId() == QMetaType::QString ? TextsFromKey(value.toString()) : std::nullopt;
           if (!language) return false;
           ChooseTexts(static_cast<int>(*language));
           return true;
         },
         [this] { ChooseTexts(0); }});
  v.Add({"DbView", [&a] { return a.DbView1->isChecked(); },
         [&a](const QVariant& value) { return TakeBool(a.DbView1, value); },
         [&a] { a.DbView1->setChecked(false); }});
  v.Add({"DbPerDivision", [&a] { return a.DbPerDivision(); },
         [&a](const QVariant& value) {
           const int db = value.toInt();
           if (db != FineDbPerDivision && db != CoarseDbPerDivision) return false;
           a.CoarseScale1->setChecked(db == CoarseDbPerDivision);
           return true;
         },
         [&a] { a.CoarseScale1->setChecked(false); }});
  // By name, so that a new window function or a new order of the menu keeps
  // the stored choice.
  // By name, so that a new window function or a new order of the menu keeps
  // the stored choice. Taken before anything is analysed; "Reset view"
  // analyses again what the change concerns.
  v.Add({"Window", [&a] { return QString(InfoOf(a.Window()).Name); },
         [&a](const QVariant& value) {
           for (std::size_t i = 0; i < AllWindows.size(); ++i) {
             if (value.toString() != InfoOf(AllWindows[i]).Name) continue;
             a.Windows[i]->setChecked(true);
             return true;
           }
           return false;
         },
         [&a] {
           const auto hann = std::find(AllWindows.begin(), AllWindows.end(), WindowKind::Hann);
           a.Windows[static_cast<std::size_t>(hann - AllWindows.begin())]->setChecked(true);
         }});
  // The dB view's span: the preset "Reset zoom" returns to, and the span in
  // bins ("0:256" at first start).
  // ("specified" is what earlier versions wrote for the standard span.)
  v.Add({"SpanPreset", [this] { return QString(Span1->FullPreset() ? "full" : "standard"); },
         [this](const QVariant& value) {
           const QString text = value.toString();
           if (text != "full" && text != "standard" && text != "specified") return false;
           Span1->SetFullPreset(text == "full");
           return true;
         },
         [this] { Span1->SetFullPreset(false); }});
  v.Add({"Span",
         [this] {
           return QString("%1:%2").arg(Span1->StartBin(), 0, 'g', 17).arg(Span1->StopBin(), 0,
                                                                         'g', 17);
         },
         [this](const QVariant& value) {
           const QStringList parts = value.toString().split(':');
           bool ok[2] = {};
           const double start = parts.value(0).toDouble(&ok[0]);
           const double stop = parts.value(1).toDouble(&ok[1]);
           if (parts.size() != 2 || !ok[0] || !ok[1] || !(start >= 0) || !(stop <= NyquistBin) ||
               !(stop - start >= NarrowestSpanBins)) {
             return false;
           }
           Span1->SetSpan(start, stop);
           return true;
         },
         [this] { Span1->SetSpan(0, StandardStopBin); }});
  // The references, with the check marks that show them.
  v.Add({"References",
         [this]() -> QVariant {
           const QStringList lines = References1->ToSettings();
           // (An empty list would be kept as no value at all.)
           return lines.isEmpty() ? QVariant(QString()) : QVariant(lines);
         },
         [this](const QVariant& value) {
           if (value.typeId() == QMetaType::QString && value.toString().isEmpty()) {
             return References1->FromSettings({});
           }
           return (value.typeId() == QMetaType::QString ||
                   value.typeId() == QMetaType::QStringList) &&
                  References1->FromSettings(value.toStringList());
         },
         [this] { References1->SetReferences({}); }});
  v.Add({"Averaging", [&a] { return CheckedIndex(a.Averages); },
         [&a](const QVariant& value) { return CheckItem(a.Averages, value); },
         [&a] { a.Averages[0]->setChecked(true); }});
  v.Add({"Measurements", [&a] { return a.Measurements1->isChecked(); },
         [&a](const QVariant& value) { return TakeBool(a.Measurements1, value); },
         [&a] { a.Measurements1->setChecked(false); }});
  AddVoltsViewKeys();
  Level1->AddViewKeys(v);
  TimeView1->AddKeys(v);
  AddWaterfallViewKeys();
  // Last: the panel's width is part of the window's.
  v.Add({"Geometry", [this] { return saveGeometry(); },
         [this](const QVariant& value) {
           return value.typeId() == QMetaType::QByteArray && restoreGeometry(value.toByteArray());
         },
         [this] { PlaceAtStart(); }});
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

}  // namespace kalvaro
