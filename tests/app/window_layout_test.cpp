// The window as the user first sees it: controls, menus, focus order and the
// behaviour of the amplitude controls.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

#include "app/plot_view.h"
#include "app/sa.h"
#include "recording_dialogs.h"
#include "window_fixture.h"

namespace kalvaro {
namespace {

using WindowLayoutTest = WindowFixture;

// The numbers are exact pixels, so any change to the window's layout has to be carried over here.
TEST_F(WindowLayoutTest, WindowHasItsCaptionPlaceAndClientArea) {
  EXPECT_EQ(spec->windowTitle(), "Kalvaro V0.2");
  EXPECT_EQ(spec->pos(), QPoint(203, 110));
  EXPECT_EQ(spec->centralWidget()->size(), QSize(685, 335));
  // The status bar is expected directly under the central widget and as wide: its top is that
  // widget's own y plus its height of 335, so the check holds whatever height the menu bar takes.
  EXPECT_EQ(spec->StatusBar1->geometry(), QRect(0, spec->centralWidget()->y() + 335, 685, 17));
  EXPECT_EQ(spec->font().pixelSize(), 11);
}

TEST_F(WindowLayoutTest, ControlsHaveTheirPlaceCaptionTipAndState) {
  // One row for each control. Qt gives geometry() relative to the control's parent, so positions
  // in different rows can only be compared where the controls share a parent.
  struct Case {
    QWidget* control;
    QRect geometry;
    QString caption;
    QString tip;
    bool enabled;
  };
  const Case cases[] = {
      {spec->ScrollBox1, {15, 16, 520, 307}, {}, {}, true},
      {spec->Image1, {2, 2, 513, 300}, {}, "Mausklick zur Frequenzmessung", true},
      {spec->ModeRadioGroup, {552, 16, 81, 97}, "Mode", "Kanalauswahl", true},
      {spec->FFTButton, {640, 24, 33, 89}, "Start", "Start der FFT", true},
      {spec->TrackBar1, {632, 128, 45, 129}, {}, "manuelle Amplitudenregelung", false},
      {spec->AvrCheckBox, {632, 256, 41, 17}, "AAR", "Amplitudenautomatik", true},
      {spec->Button2, {560, 296, 113, 25}, "Ende", "Programm beenden", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control->objectName().toStdString());
    EXPECT_EQ(c.control->geometry(), c.geometry);
    EXPECT_EQ(c.control->toolTip(), c.tip);
    EXPECT_EQ(c.control->isEnabled(), c.enabled);
    EXPECT_TRUE(c.control->isVisible());
    // The caption is read through the control's type: text() for a button, title() for a group
    // box. A control that is neither has no caption compared, so its empty caption in the table is
    // only a filler.
    if (auto* button = qobject_cast<QAbstractButton*>(c.control)) {
      EXPECT_EQ(button->text(), c.caption);
    } else if (auto* group = qobject_cast<QGroupBox*>(c.control)) {
      EXPECT_EQ(group->title(), c.caption);
    }
  }
  // The checked automatic goes with the disabled TrackBar1 in the table; both belong to the same
  // start state.
  EXPECT_TRUE(spec->AvrCheckBox->isChecked());
  EXPECT_EQ(spec->ScrollBox1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(spec->ScrollBox1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(spec->StatusText(), "");
}

TEST_F(WindowLayoutTest, ModeGroupOffersFourChannelModesWithTheFirstChosen) {
  // findChildren() returns the buttons in the order of the group's children, and the checks below
  // rely on that order: index 0 is "CH 1", index 3 is "CH1 - 2".
  const auto items = spec->ModeRadioGroup->findChildren<QRadioButton*>();
  ASSERT_EQ(items.size(), 4);
  const QStringList captions = {"CH 1", "CH 2", "CH1 u 2", "CH1 - 2"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(items[i]->text(), captions[i]);
    EXPECT_EQ(items[i]->isChecked(), i == 0);
  }
  EXPECT_EQ(spec->Mode(), ChannelMode::Ch1);
  // Choosing the last item must show in Mode(), which ties the button's place in the group to its
  // channel mode.
  items[3]->click();
  EXPECT_EQ(spec->Mode(), ChannelMode::Difference);
}

TEST_F(WindowLayoutTest, TrackBarRunsFromOneAtTheTopToTenAtTheBottom) {
  QSlider* bar = spec->TrackBar1;
  EXPECT_EQ(bar->orientation(), Qt::Vertical);
  EXPECT_EQ(bar->minimum(), 1);
  EXPECT_EQ(bar->maximum(), 10);
  EXPECT_EQ(bar->value(), 8);
  EXPECT_EQ(bar->tickPosition(), QSlider::TicksRight);
  EXPECT_EQ(bar->tickInterval(), 1);

  // The up arrow key moves the thumb up, towards position 1.
  spec->AvrCheckBox->click();
  // The bar takes keys only while it is enabled, and it starts disabled, so the click on
  // AvrCheckBox has to come before the focus and the key presses.
  ASSERT_TRUE(bar->isEnabled());
  bar->setFocus();
  // From the start value 8 one step up gives 7. A Qt slider adds a step on the up key by default,
  // so this holds only with its controls inverted.
  QTest::keyClick(bar, Qt::Key_Up);
  EXPECT_EQ(bar->value(), 7);
  QTest::keyClick(bar, Qt::Key_Home);
  EXPECT_EQ(bar->value(), 1);
  // The thumb of position 1 is drawn above that of position 10.
  auto thumbTop = [bar](int position) {
    // The style is asked where it would draw the thumb for a given position, with the option
    // filled in by hand, so the slider itself keeps its value.
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = Qt::Vertical;
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = option.sliderValue = position;
    // For a vertical bar QSlider sets upsideDown when the appearance is not inverted, and this
    // must match it. An inverted bar gives false here, which puts the minimum at the top.
    option.upsideDown = !bar->invertedAppearance();
    option.tickPosition = bar->tickPosition();
    return bar->style()
        ->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, bar)
        .top();
  };
  // Widget y grows downwards, so the smaller top is the higher thumb.
  EXPECT_LT(thumbTop(1), thumbTop(10));
}

TEST_F(WindowLayoutTest, AarEnablesTheTrackBarOnlyWhileUnchecked) {
  // The spy counts value changes over the whole test. Only setValue(3) may cause one; switching
  // the automatic off and on again must leave the bar's position alone.
  QSignalSpy moves(spec->TrackBar1, &QSlider::valueChanged);
  spec->AvrCheckBox->click();
  EXPECT_FALSE(spec->AvrCheckBox->isChecked());
  EXPECT_TRUE(spec->TrackBar1->isEnabled());
  spec->TrackBar1->setValue(3);
  spec->AvrCheckBox->click();
  EXPECT_TRUE(spec->AvrCheckBox->isChecked());
  EXPECT_FALSE(spec->TrackBar1->isEnabled());
  EXPECT_EQ(spec->TrackBar1->value(), 3);
  EXPECT_EQ(moves.count(), 1);
}

// The items of the first version with the standard keys added, shown in the menus.
TEST_F(WindowLayoutTest, MenusHoldTheirItemsAndKeysWithoutAccessLetters) {
  const QList<QAction*> menus = spec->MainMenu1->actions();
  ASSERT_EQ(menus.size(), 4);
  // An item whose row names no key gets an empty sequence, so the comparison below also proves
  // that it has no shortcut.
  struct Item {
    QString text;
    bool checkable;
    bool checked;
    QKeySequence key = {};
  };
  // Menus and items are compared by index, so a new item needs its row at the same place as in the
  // menu. Rows with an empty text hold the place of entries without one.
  const std::vector<std::pair<QString, std::vector<Item>>> expected = {
      {"File",
       {{"Save", false, false, Qt::CTRL | Qt::Key_S},
        {"Load", false, false, Qt::CTRL | Qt::Key_O},
        {"Print", false, false, Qt::CTRL | Qt::Key_P},
        {"End", false, false, Qt::CTRL | Qt::Key_Q}}},
      {"Setup",
       {{"Port", false, false},
        {"Input-AVR", true, true},
        {"remove DC", true, true},
        {"high pass filter", true, false},
        {"Printer", false, false}}},
      // The additions come after the menus of the first version, all off.
      {"Analysis",
       {{"dB view", true, false},
        {"20 dB/div", true, false},
        {"Window", false, false},
        {"Span", false, false},
        {"Level", false, false},
        {"Snap markers to peaks", true, false},
        {"Remove markers", false, false},
        {"Marker to peak", false, false, Qt::CTRL | Qt::Key_Up},
        {"Next peak left", false, false, Qt::CTRL | Qt::Key_Left},
        {"Next peak right", false, false, Qt::CTRL | Qt::Key_Right},
        {"Harmonic markers", true, false},
        {"Marker table", true, false},
        {"References", false, false},
        {"Name folded content", true, false},
        {"", false, false},
        {"Measurements", true, false},
        {"Waterfall", true, false, Qt::CTRL | Qt::SHIFT | Qt::Key_W},
        {"Time view", true, false, Qt::CTRL | Qt::Key_T},
        {"Window function in the time view", true, false},
        {"Averaging", false, false},
        {"Clear average", false, false},
        {"Units", false, false},
        {"Vertical settings...", false, false},
        {"Export spectrum...", false, false, Qt::CTRL | Qt::SHIFT | Qt::Key_S},
        {"Print report...", false, false},
        {"Export report (PDF)...", false, false},
        {"", false, false},
        {"Reset view", false, false},
        {"Texts", false, false}}},
      {"Edit",
       {{"Copy tables", false, false, QKeySequence::Copy},
        {"Copy plot", false, false, Qt::CTRL | Qt::SHIFT | Qt::Key_C}}}};
  for (int m = 0; m < static_cast<int>(expected.size()); ++m) {
    SCOPED_TRACE(expected[m].first.toStdString());
    EXPECT_EQ(menus[m]->text(), expected[m].first);
    const QList<QAction*> items = menus[m]->menu()->actions();
    // A different count ends the test here, before the loop could index past the end of the
    // expected rows.
    ASSERT_EQ(items.size(), static_cast<qsizetype>(expected[m].second.size()));
    for (int i = 0; i < items.size(); ++i) {
      const Item& want = expected[m].second[i];
      SCOPED_TRACE(want.text.toStdString());
      EXPECT_EQ(items[i]->text(), want.text);
      EXPECT_FALSE(items[i]->text().contains('&'));
      // shortcut() returns an action's primary key only; further keys it may have are not
      // compared.
      EXPECT_EQ(items[i]->shortcut(), want.key);
      EXPECT_EQ(items[i]->isCheckable(), want.checkable);
      EXPECT_EQ(items[i]->isChecked(), want.checked);
    }
  }
}

// Each option is triggered twice, so it ends as it began and the next one starts from the same
// state. No measurement is started, so the picture compared is that of a freshly opened window.
TEST_F(WindowLayoutTest, SetupTogglesInvertTheirOwnMarkAndDrawNothing) {
  for (QAction* option : {spec->InputAVR1, spec->removeDC1, spec->Highpassfilter1}) {
    SCOPED_TRACE(option->text().toStdString());
    const bool before = option->isChecked();
    const QImage plot = spec->PlotImage();
    option->trigger();
    EXPECT_EQ(option->isChecked(), !before);
    EXPECT_EQ(spec->PlotImage(), plot);
    option->trigger();
    EXPECT_EQ(option->isChecked(), before);
  }
}

TEST_F(WindowLayoutTest, TabVisitsTheControlsInTheirOrder) {
  spec->AvrCheckBox->click();  // the track bar takes focus only while enabled
  // focusWidget() is null while no window of the application is active, and the loop below needs a
  // focus at each step.
  spec->activateWindow();
  spec->ScrollBox1->setFocus();
  QStringList visited;
  for (int i = 0; i < 6; ++i) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    // Inside the mode group the focus sits on a radio button, so any radio button is recorded
    // under the group's name. The expected list has the group once: a single Tab must leave it.
    const QString name =
        qobject_cast<QRadioButton*>(focus) ? "ModeRadioGroup" : focus->objectName();
    visited << name;
    // The name is recorded before Tab is sent, so the first entry is the control focused above,
    // and where the sixth Tab leads is not checked.
    QTest::keyClick(focus, Qt::Key_Tab);
  }
  EXPECT_EQ(visited, (QStringList{"ScrollBox1", "TrackBar1", "Button2", "AvrCheckBox",
                                  "ModeRadioGroup", "FFTButton"}));
}

TEST_F(WindowLayoutTest, EndAndEndeCloseTheWindow) {
  // The unary plus turns each captureless lambda into a plain function pointer. Without it the two
  // would have different types and the braced list could not be deduced.
  for (auto close : {+[](TSpec& s) { s.Button2->click(); }, +[](TSpec& s) { s.End1->trigger(); }}) {
    // The window is made anew for each way of closing, so the second does not start with one that
    // is already hidden.
    Recreate();
    close(*spec);
    EXPECT_FALSE(spec->isVisible());
  }
}

}  // namespace
}  // namespace kalvaro
