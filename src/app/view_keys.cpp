// The window's choices kept between runs in the view settings: the language,
// the Analysis menu's view, span, window, averaging, panel and unit, the
// references, each channel's vertical settings and the window's geometry.
#include <QAction>
#include <QMainWindow>
#include <QCheckBox>
#include <QMenu>
#include <QMenuBar>
#include <QSlider>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <optional>

#include "app/analysis_menu.h"
#include "app/level_axis.h"
#include "app/reference_menu.h"
#include "app/span_control.h"
#include "app/main_widgets.h"
#include "app/texts.h"
#include "app/time_view_dock.h"
#include "app/view_keys.h"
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

// A channel's settings kept as one text: "VOLTS/DIV;PROBE;DC|AC" and then
// "VOLTS/DIV=CODES" for each volts/div calibrated.
QString VerticalKey(const VerticalSettings& v) {
  QStringList parts{QString::number(v.VoltsPerDiv()), QString::number(v.Probe),
                    v.Couple == Coupling::Dc ? "DC" : "AC"};
  for (std::size_t i = 0; i < VoltsPerDivSteps.size(); ++i) {
    if (v.StepCodesPerDiv[i] > 0) {
      parts << QString::number(VoltsPerDivSteps[i]) + "=" + QString::number(v.StepCodesPerDiv[i]);
    }
  }
  return parts.join(';');
}

std::optional<VerticalSettings> VerticalFromKey(const QString& text) {
  const QStringList parts = text.split(';');
  if (parts.size() < 3) return std::nullopt;
  VerticalSettings v;
  bool ok = false;
  const auto step = VoltsPerDivStep(parts[0].toDouble(&ok));
  if (!ok || !step) return std::nullopt;
  v.Step = *step;
  v.Probe = parts[1].toDouble(&ok);
  if (!ok || !(v.Probe > 0) || !std::isfinite(v.Probe)) return std::nullopt;
  if (parts[2] != "DC" && parts[2] != "AC") return std::nullopt;
  v.Couple = parts[2] == "DC" ? Coupling::Dc : Coupling::Ac;
  for (qsizetype i = 3; i < parts.size(); ++i) {
    const QStringList pair = parts[i].split('=');
    if (pair.size() != 2) return std::nullopt;
    const auto at = VoltsPerDivStep(pair[0].toDouble(&ok));
    if (!ok || !at) return std::nullopt;
    const double codes = pair[1].toDouble(&ok);
    if (!ok || !(codes > 0) || codes > 1e6) return std::nullopt;
    v.StepCodesPerDiv[*at] = codes;
  }
  return v;
}

}  // namespace

void AddViewKeys(ViewSettings& v, QMainWindow& window, MainWidgets& widgets,
                 std::array<VerticalSettings, 2>& vertical, std::function<void(int)> chooseTexts,
                 std::function<void()> placeAtStart,
                 const std::function<void(ViewSettings&)>& addOthers) {
  AnalysisMenu& a = *widgets.Analysis1;
  MainWidgets* const w = &widgets;
  QMainWindow* const shown = &window;
  std::array<VerticalSettings, 2>* const channels = &vertical;
  // First, so that what the others show comes in the language chosen.
  v.Add({"Texts", [] { return TextsKey(TextsInUse()); },
         [=](const QVariant& value) {
           const std::optional<TextLanguage> language =
               value.typeId() == QMetaType::QString ? TextsFromKey(value.toString()) : std::nullopt;
           if (!language) return false;
           chooseTexts(static_cast<int>(*language));
           return true;
         },
         [=] { chooseTexts(0); }});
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
  v.Add({"SpanPreset", [=] { return QString(w->Span1->FullPreset() ? "full" : "standard"); },
         [=](const QVariant& value) {
           const QString text = value.toString();
           if (text != "full" && text != "standard" && text != "specified") return false;
           w->Span1->SetFullPreset(text == "full");
           return true;
         },
         [=] { w->Span1->SetFullPreset(false); }});
  v.Add({"Span",
         [=] {
           return QString("%1:%2").arg(w->Span1->StartBin(), 0, 'g', 17).arg(w->Span1->StopBin(), 0,
                                                                         'g', 17);
         },
         [=](const QVariant& value) {
           const QStringList parts = value.toString().split(':');
           bool ok[2] = {};
           const double start = parts.value(0).toDouble(&ok[0]);
           const double stop = parts.value(1).toDouble(&ok[1]);
           if (parts.size() != 2 || !ok[0] || !ok[1] || !(start >= 0) || !(stop <= NyquistBin) ||
               !(stop - start >= NarrowestSpanBins)) {
             return false;
           }
           w->Span1->SetSpan(start, stop);
           return true;
         },
         [=] { w->Span1->SetSpan(0, StandardStopBin); }});
  // The references, with the check marks that show them.
  v.Add({"References",
         [=]() -> QVariant {
           const QStringList lines = w->References1->ToSettings();
           // (An empty list would be kept as no value at all.)
           return lines.isEmpty() ? QVariant(QString()) : QVariant(lines);
         },
         [=](const QVariant& value) {
           if (value.typeId() == QMetaType::QString && value.toString().isEmpty()) {
             return w->References1->FromSettings({});
           }
           return (value.typeId() == QMetaType::QString ||
                   value.typeId() == QMetaType::QStringList) &&
                  w->References1->FromSettings(value.toStringList());
         },
         [=] { w->References1->SetReferences({}); }});
  v.Add({"Averaging", [&a] { return CheckedIndex(a.Averages); },
         [&a](const QVariant& value) { return CheckItem(a.Averages, value); },
         [&a] { a.Averages[0]->setChecked(true); }});
  v.Add({"Measurements", [&a] { return a.Measurements1->isChecked(); },
         [&a](const QVariant& value) { return TakeBool(a.Measurements1, value); },
         [&a] { a.Measurements1->setChecked(false); }});
  // The unit of levels and each channel's vertical settings.
  v.Add({"Unit", [&a] { return QString(UnitName(a.Unit())); },
         [&a](const QVariant& value) {
           const auto unit = UnitByName(value.toString().toStdString());
           if (!unit) return false;
           a.Units[static_cast<std::size_t>(*unit)]->setChecked(true);
           return true;
         },
         [&a] { a.Units[0]->setChecked(true); }});
  for (int c = 0; c < 2; ++c) {
    v.Add({QString("Vertical%1").arg(c + 1), [channels, c] { return VerticalKey((*channels)[c]); },
           [channels, c](const QVariant& value) {
             const auto v = VerticalFromKey(value.toString());
             if (v) (*channels)[c] = *v;
             return v.has_value();
           },
           [channels, c] { (*channels)[c] = VerticalSettings{}; }});
  }
  w->Level1->AddViewKeys(v);
  w->TimeView1->AddKeys(v);
  addOthers(v);
  // Last: the panel's width is part of the window's.
  v.Add({"Geometry", [=] { return shown->saveGeometry(); },
         [=](const QVariant& value) {
           return value.typeId() == QMetaType::QByteArray && shown->restoreGeometry(value.toByteArray());
         },
         [=] { placeAtStart(); }});
}

}  // namespace kalvaro
