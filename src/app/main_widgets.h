// The main window's controls and menus: made in their places with the texts
// the program was first laid out with, and every text again in the language
// in use. The window (TSpec) wires them to its handlers.
#pragma once

#include <QCoreApplication>
#include <array>

class QAction;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QMainWindow;
class QMenu;
class QMenuBar;
class QPushButton;
class QScrollArea;
class QSlider;
class QStatusBar;

namespace kalvaro {

inline constexpr int StatusBarHeight = 17;  // the status bar's one line

class AnalysisMenu;
class LevelAxisControl;
class MarkerTools;
class PlotHand;
class PlotLayout;
class PlotView;
class ReferenceMenu;
class SpanControl;
class StatusSections;
class TimeViewDock;
class WaterfallDock;

class MainWidgets {
  // The texts are the window's, with the window's translations.
  Q_DECLARE_TR_FUNCTIONS(kalvaro::TSpec)

 public:
  // Controls, in their declaration order.
  QScrollArea* ScrollBox1 = nullptr;
  PlotView* Image1 = nullptr;
  PlotLayout* Layout1 = nullptr;  // grows the plot with the window
  QSlider* TrackBar1 = nullptr;
  QPushButton* Button2 = nullptr;
  QCheckBox* AvrCheckBox = nullptr;
  QMenuBar* MainMenu1 = nullptr;
  QMenu* File1 = nullptr;
  QAction* Save1 = nullptr;
  QAction* Load1 = nullptr;
  QAction* End1 = nullptr;
  QMenu* Setup1 = nullptr;
  QAction* Port1 = nullptr;
  QAction* InputAVR1 = nullptr;
  QAction* Highpassfilter1 = nullptr;
  QAction* Printer1 = nullptr;
  QAction* Print1 = nullptr;
  QStatusBar* StatusBar1 = nullptr;
  QAction* removeDC1 = nullptr;
  QGroupBox* ModeRadioGroup = nullptr;
  QPushButton* FFTButton = nullptr;
  QPushButton* RunButton = nullptr;
  QPushButton* CancelButton = nullptr;
  QButtonGroup* ModeButtons = nullptr;  // the items of ModeRadioGroup, by channel mode
  StatusSections* Status = nullptr;
  AnalysisMenu* Analysis1 = nullptr;
  QAction* ResetView1 = nullptr;
  QAction* PrintReport1 = nullptr;
  QAction* ExportReport1 = nullptr;
  // "Texts": original texts, English, Deutsch.
  QMenu* Texts1 = nullptr;
  std::array<QAction*, 3> TextItems{};

  // The dB view's span and zoom ("Analysis" > "Span").
  SpanControl* Span1 = nullptr;
  // Marker to peak, next peaks, harmonic markers and the marker table.
  MarkerTools* Markers1 = nullptr;
  // Stored and loaded reference traces ("Analysis" > "References").
  ReferenceMenu* References1 = nullptr;
  // "Name folded content": the linear view names strong content above its
  // band, which its analysis folds into the band as a false peak.
  QAction* FoldedNotice1 = nullptr;
  // The dB view's level axis ("Analysis" > "Level"), the readout under the
  // pointer and the copies ("Edit").
  LevelAxisControl* Level1 = nullptr;
  PlotHand* Hand1 = nullptr;
  // The waveform of the record shown ("Analysis" > "Time view").
  TimeViewDock* TimeView1 = nullptr;
  // The waterfall under the plot ("Analysis" > "Waterfall") and its dock.
  QAction* Waterfall1 = nullptr;
  WaterfallDock* WaterfallDock1 = nullptr;

 protected:
  // The window's title and font, the controls of the client area and the
  // status bar, in `window`.
  void BuildControls(QMainWindow& window);
  // The window's size and place at first start.
  void PlaceAtStart(QMainWindow& window);
  // "File" and "Setup" in the menu bar.
  void BuildFileMenus(QMainWindow& window);
  // "Name folded content" in the "Analysis" menu, before `before`.
  void BuildFoldedNotice(QObject* owner, QAction* before);
  // The "Analysis" menu's end: the report's items, "Reset view" and "Texts"
  // ("Original texts" checked).
  void BuildAnalysisEnd(QObject* owner);
  // The tab order of the controls, "Run" and "Cancel" last.
  void SetTabOrder();
  // Every caption, item and tooltip in the language in use.
  void RetranslateWidgets();
};

}  // namespace kalvaro
