/*
 * Builds the window's fixed layout of controls and its menus, and later replaces their texts with
 * translated ones. The builders create the objects with literal captions and leave them in the
 * public pointers, where the window and the later steps find them. Order matters: the analysis
 * menu must exist before anything is added to it, and retranslation and the tab order use pointers
 * that must all be set by then. Channel modes and text languages are found by index, so the lists
 * of captions here have to keep their order.
 */
#include "app/main_widgets.h"

#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSlider>
#include <QStatusBar>
#include <QVBoxLayout>
#include <utility>

#include "app/analysis_menu.h"
#include "app/marker_tools.h"
#include "app/plot_layout.h"
#include "app/plot_view.h"
#include "app/reference_menu.h"
#include "app/screen_fit.h"
#include "app/span_control.h"
#include "app/status_sections.h"
#include "app/texts.h"
#include "display/plot.h"
#include "kalvaro/record.h"

namespace kalvaro {
namespace {

constexpr int ClientWidth = 685;
// Together with the status bar's 17 pixels this gives 352 pixels of height below the menu bar.
constexpr int StatusBarTop = 335;

QPushButton* MakeButton(QWidget* parent, const QString& caption, QRect geometry,
                        const QString& tip) {
  auto* button = new QPushButton(caption, parent);
  button->setGeometry(geometry);
  button->setToolTip(tip);
  return button;
}

}  // namespace

void MainWidgets::PlaceAtStart(QMainWindow& window) {
  // Outer size 693 x 398 on a frame of 4 pixels a side: the client area of
  // 685 pixels below the menu bar.
  window.resize(ClientWidth, window.menuBar()->sizeHint().height() + StatusBarTop + StatusBarHeight);
  MoveOntoScreen(window, {203, 110});
}

void MainWidgets::BuildControls(QMainWindow& window) {
  window.setWindowTitle("Kalvaro V0.2");
  QFont font;
  // The families are tried in this order, so the later names serve systems that lack the first
  // ones.
  font.setFamilies({"MS Sans Serif", "Microsoft Sans Serif", "DejaVu Sans", "Sans Serif"});
  // Set in pixels, not points, because the controls below have fixed pixel geometries; a point
  // size would grow with the screen's resolution and overflow them.
  font.setPixelSize(11);
  window.setFont(font);
  auto* client = new QWidget(&window);
  window.setCentralWidget(client);

  ScrollBox1 = new QScrollArea(client);
  ScrollBox1->setObjectName("ScrollBox1");
  ScrollBox1->setGeometry(15, 16, 520, 307);
  auto* plotHolder = new QWidget;
  // Two pixels larger than the plot, which sits at (2, 2), so the plot ends exactly at the
  // holder's right and bottom edges.
  plotHolder->resize(PlotWidth + 2, PlotHeight + 2);
  Image1 = new PlotView(plotHolder);
  Image1->setObjectName("Image1");
  Image1->setGeometry(2, 2, PlotWidth, PlotHeight);
  Image1->setToolTip("Mausklick zur Frequenzmessung");
  // The holder was made without a parent; the scroll area takes ownership of it here.
  ScrollBox1->setWidget(plotHolder);
  Layout1 = new PlotLayout(client, ScrollBox1, plotHolder, Image1);

  TrackBar1 = new QSlider(Qt::Vertical, client);
  TrackBar1->setObjectName("TrackBar1");
  TrackBar1->setGeometry(632, 128, 45, 129);
  TrackBar1->setRange(1, 10);
  TrackBar1->setPageStep(2);
  // Position 1 at the top end; the arrow keys and the wheel move the thumb
  // the way they point.
  TrackBar1->setInvertedAppearance(true);
  TrackBar1->setInvertedControls(true);
  TrackBar1->setTickPosition(QSlider::TicksRight);
  TrackBar1->setTickInterval(1);
  TrackBar1->setValue(8);
  // Manual control starts disabled because the automatic one, AvrCheckBox, starts checked below.
  TrackBar1->setEnabled(false);
  TrackBar1->setToolTip("manuelle Amplitudenregelung");

  Button2 = MakeButton(client, "Ende", {560, 296, 113, 25}, "Programm beenden");
  Button2->setObjectName("Button2");

  AvrCheckBox = new QCheckBox("AAR", client);
  AvrCheckBox->setObjectName("AvrCheckBox");
  AvrCheckBox->setGeometry(632, 256, 41, 17);
  AvrCheckBox->setChecked(true);
  AvrCheckBox->setToolTip("Amplitudenautomatik");
  // Keeps the caption inside the box with a font wider than the one it was
  // laid out for.
  AvrCheckBox->setStyleSheet("QCheckBox { spacing: 2px; }");

  ModeRadioGroup = new QGroupBox("Mode", client);
  ModeRadioGroup->setObjectName("ModeRadioGroup");
  ModeRadioGroup->setGeometry(552, 16, 81, 97);
  ModeRadioGroup->setToolTip("Kanalauswahl");
  // The group only manages which item is checked. The radio buttons themselves belong to
  // ModeRadioGroup and are placed by its layout.
  ModeButtons = new QButtonGroup(&window);
  auto* modeLayout = new QVBoxLayout(ModeRadioGroup);
  modeLayout->setContentsMargins(8, 4, 2, 4);
  modeLayout->setSpacing(0);
  // These captions must stand in the order of the ChannelMode values, since the position in the
  // list is taken as the mode.
  const char* const items[] = {"CH 1", "CH 2", "CH1 u 2", "CH1 - 2"};
  for (int i = 0; i < 4; ++i) {
    auto* item = new QRadioButton(items[i], ModeRadioGroup);
    if (i == static_cast<int>(ChannelMode::Difference)) {
      item->setToolTip(
          "Linear view: channel 1's spectrum less channel 2's, bin by bin (below the zero "
          "line where channel 2 is stronger). dB view: the spectrum of the difference "
          "signal, channel 1 minus channel 2, sample by sample.");
    }
    // The id given here is what button() looks up later by ChannelMode. A mode without an item
    // would yield a null pointer there.
    ModeButtons->addButton(item, i);
    modeLayout->addWidget(item);
  }
  ModeButtons->button(static_cast<int>(ChannelMode::Ch1))->setChecked(true);

  FFTButton = MakeButton(client, "Start", {640, 24, 33, 89}, "Start der FFT");
  FFTButton->setObjectName("FFTButton");

  StatusBar1 = new QStatusBar(&window);
  StatusBar1->setObjectName("StatusBar1");
  StatusBar1->setFixedHeight(StatusBarHeight);
  Status = new StatusSections(StatusBar1);
  window.setStatusBar(StatusBar1);
}

// Captions set here are the untranslated start texts; RetranslateWidgets() sets the same items
// again through tr(), so a new item needs a line in both places.
void MainWidgets::BuildFileMenus(QMainWindow& window) {
  MainMenu1 = window.menuBar();
  MainMenu1->setObjectName("MainMenu1");
  // No captions with '&': the menus carry no access letters and no shortcuts.
  File1 = MainMenu1->addMenu("File");
  Save1 = File1->addAction("Save");
  Load1 = File1->addAction("Load");
  Print1 = File1->addAction("Print");
  End1 = File1->addAction("End");

  Setup1 = MainMenu1->addMenu("Setup");
  Port1 = Setup1->addAction("Port");
  // The three options live in the check marks alone: a checkable item
  // inverts its own mark when chosen, and Analyse reads the marks.
  InputAVR1 = Setup1->addAction("Input-AVR");
  removeDC1 = Setup1->addAction("remove DC");
  Highpassfilter1 = Setup1->addAction("high pass filter");
  for (QAction* option : {InputAVR1, removeDC1, Highpassfilter1}) option->setCheckable(true);
  // Two of the options start checked, while Highpassfilter1 keeps an action's default, unchecked.
  InputAVR1->setChecked(true);
  removeDC1->setChecked(true);
  Printer1 = Setup1->addAction("Printer");

  const std::pair<QObject*, const char*> names[] = {
      {File1, "File1"},         {Save1, "Save1"},
      {Load1, "Load1"},         {Print1, "Print1"},
      {End1, "End1"},           {Setup1, "Setup1"},
      {Port1, "Port1"},         {InputAVR1, "InputAVR1"},
      {removeDC1, "removeDC1"}, {Highpassfilter1, "Highpassfilter1"},
      {Printer1, "Printer1"}};
  // Object names stay the same when the captions change with the language, so a lookup by name
  // works in any of them.
  for (const auto& [object, name] : names) object->setObjectName(name);
}

// Needs Analysis1 to be set, and `before` to be an action already in its menu if the item is to
// stand ahead of it. Inserting an action does not hand it to the menu, so `owner` is what deletes
// it. It starts unchecked.
void MainWidgets::BuildFoldedNotice(QObject* owner, QAction* before) {
  FoldedNotice1 = new QAction("Name folded content", owner);
  FoldedNotice1->setObjectName("FoldedNotice1");
  FoldedNotice1->setCheckable(true);
  Analysis1->Menu->insertAction(before, FoldedNotice1);
}

// Each call puts its second widget right after its first in the focus chain, so the calls run from
// front to back, each starting where the last one ended. RunButton and CancelButton are not made
// by the builders here and must be set beforehand.
void MainWidgets::SetTabOrder() {
  QWidget::setTabOrder(ScrollBox1, TrackBar1);
  QWidget::setTabOrder(TrackBar1, Button2);
  QWidget::setTabOrder(Button2, AvrCheckBox);
  QWidget* previous = AvrCheckBox;
  // The mode items are chained one after another in the order they were added, from "CH 1" to "CH1
  // - 2"; `previous` then links the last of them to FFTButton.
  for (QAbstractButton* item : ModeButtons->buttons()) {
    QWidget::setTabOrder(previous, item);
    previous = item;
  }
  QWidget::setTabOrder(previous, FFTButton);
  QWidget::setTabOrder(FFTButton, RunButton);
  QWidget::setTabOrder(RunButton, CancelButton);
}

// Appends at the end of the menu, so it has to run after the items that are to stand above these
// have been added.
void MainWidgets::BuildAnalysisEnd(QObject* owner) {
  PrintReport1 = Analysis1->Menu->addAction("Print report...");
  PrintReport1->setObjectName("PrintReport1");
  ExportReport1 = Analysis1->Menu->addAction("Export report (PDF)...");
  ExportReport1->setObjectName("ExportReport1");
  Analysis1->Menu->addSeparator();
  ResetView1 = Analysis1->Menu->addAction("Reset view");
  ResetView1->setObjectName("ResetView1");
  Texts1 = Analysis1->Menu->addMenu("Texts");
  Texts1->setObjectName("Texts1");
  // The exclusive group unchecks the old language when another is chosen, so one of the three
  // stays checked.
  auto* group = new QActionGroup(owner);
  group->setExclusive(true);
  const char* const names[] = {"TextsOriginal1", "TextsEnglish1", "TextsGerman1"};
  const char* const captions[] = {"Original texts", "English", "Deutsch"};
  for (int i = 0; i < 3; ++i) {
    QAction* item = Texts1->addAction(captions[i]);
    item->setObjectName(names[i]);
    item->setCheckable(true);
    group->addAction(item);
    // The index ties an entry to its language: 0 is the original texts, 1 English and 2 German.
    // RetranslateWidgets() relies on the same numbers.
    TextItems[static_cast<std::size_t>(i)] = item;
  }
  TextItems[0]->setChecked(true);
  // Every window starts with the original texts, whatever an earlier
  // window of the same process chose; the view settings may choose again.
  UseTexts(TextLanguage::Original);
}

// Dereferences Analysis1, Span1, Markers1, References1 and FoldedNotice1 as well as the controls,
// so it may run only once all of them exist. It can be called again after any change of language,
// as it replaces texts and leaves values, check marks and ids alone.
void MainWidgets::RetranslateWidgets() {
  Image1->setToolTip(tr("Mausklick zur Frequenzmessung"));
  TrackBar1->setToolTip(tr("manuelle Amplitudenregelung"));
  Button2->setText(tr("Ende"));
  Button2->setToolTip(tr("Programm beenden"));
  AvrCheckBox->setText(tr("AAR"));
  AvrCheckBox->setToolTip(tr("Amplitudenautomatik"));
  ModeRadioGroup->setTitle(tr("Mode"));
  ModeRadioGroup->setToolTip(tr("Kanalauswahl"));
  // tr() gets these through a variable, which the translation tools cannot read from the source;
  // QT_TR_NOOP marks the literals so that they are collected.
  const char* const modes[] = {QT_TR_NOOP("CH 1"), QT_TR_NOOP("CH 2"), QT_TR_NOOP("CH1 u 2"),
                               QT_TR_NOOP("CH1 - 2")};
  for (int i = 0; i < 4; ++i) ModeButtons->button(i)->setText(tr(modes[i]));
  // BuildControls() holds the same tooltip as a plain literal for the start, so a change of
  // wording belongs in both.
  ModeButtons->button(static_cast<int>(ChannelMode::Difference))
      ->setToolTip(tr("Linear view: channel 1's spectrum less channel 2's, bin by bin (below "
                      "the zero line where channel 2 is stronger). dB view: the spectrum of "
                      "the difference signal, channel 1 minus channel 2, sample by sample."));
  FFTButton->setText(tr("Start"));
  FFTButton->setToolTip(tr("Start der FFT"));

  File1->setTitle(tr("File"));
  Save1->setText(tr("Save"));
  Load1->setText(tr("Load"));
  Print1->setText(tr("Print"));
  End1->setText(tr("End"));
  Setup1->setTitle(tr("Setup"));
  Port1->setText(tr("Port"));
  InputAVR1->setText(tr("Input-AVR"));
  removeDC1->setText(tr("remove DC"));
  Highpassfilter1->setText(tr("high pass filter"));
  Printer1->setText(tr("Printer"));
  Analysis1->Retranslate();
  Span1->Retranslate();
  Markers1->Retranslate();
  References1->Retranslate();
  FoldedNotice1->setText(tr("Name folded content"));
  PrintReport1->setText(tr("Print report..."));
  ExportReport1->setText(tr("Export report (PDF)..."));
  ResetView1->setText(tr("Reset view"));
  Texts1->setTitle(tr("Texts"));
  TextItems[0]->setText(tr("Original texts"));
  // Each language by its own name, whatever the language in use.
  TextItems[1]->setText(QStringLiteral("English"));
  TextItems[2]->setText(QStringLiteral("Deutsch"));
}

}  // namespace kalvaro
