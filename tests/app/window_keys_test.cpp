// The window's keys: each standard key and F5, Ctrl+R reach their item, and
// the arrow, Home and End keys move the active marker while the plot has the
// keyboard focus.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QTest>
#include <functional>

#include "app/analysis_menu.h"
#include "app/plot_view.h"
#include "app/sa.h"
#include "cycle_wait.h"
#include "window_fixture.h"

namespace kalvaro {
namespace {

class WindowKeysTest : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    spec->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(spec.get()));
  }
  void Start() {
    QTest::mouseClick(spec->FFTButton, Qt::LeftButton);
    ASSERT_TRUE(WaitUntilIdle(*spec));
    ASSERT_TRUE(dialogs.boxes.empty()) << dialogs.boxes[0].text.toStdString();
  }
  void Click(Qt::MouseButton button, int x) {
    QTest::mouseClick(spec->Image1, button, {}, QPoint(x, 150));
  }
  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus != nullptr ? focus : spec.get(), key, modifiers);
  }
};

// What each key of a menu item opens, with nothing measured yet.
TEST_F(WindowKeysTest, StandardKeysReachTheirItems) {
  int prints = 0;
  dialogs.printAnswer = [&](QPrinter&) {
    ++prints;
    return false;
  };
  // The platform's standard keys; where it has none, the usual ones.
  struct Case {
    const char* name;
    QKeySequence key;
    std::function<bool()> reached;
  };
  const Case cases[] = {
      {"Load", Qt::CTRL | Qt::Key_O,
       [&] { return !dialogs.fileDialogs.empty() && dialogs.fileDialogs.back().setup.title == "Oszi file"; }},
      {"Save", Qt::CTRL | Qt::Key_S,
       [&] {
         return !dialogs.fileDialogs.empty() && dialogs.fileDialogs.back().save &&
                dialogs.fileDialogs.back().setup.filter == "*.hmg";
       }},
      {"Print", Qt::CTRL | Qt::Key_P, [&] { return prints == 1; }},
      {"Export spectrum", Qt::CTRL | Qt::SHIFT | Qt::Key_S,
       [&] {
         return !dialogs.boxes.empty() &&
                dialogs.boxes.back().text == "There is no spectrum to export yet.";
       }},
      {"End", Qt::CTRL | Qt::Key_Q, [&] { return !spec->isVisible(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs.fileDialogs.clear();
    dialogs.boxes.clear();
    prints = 0;
    QTest::keySequence(spec.get(), c.key);
    EXPECT_TRUE(c.reached());
  }
}

// F5 measures once; Ctrl+R starts a run and stops it again.
TEST_F(WindowKeysTest, F5StartsAndCtrlRRunsAndStops) {
  QTest::keyClick(spec.get(), Qt::Key_F5);
  EXPECT_TRUE(spec->Measuring());
  ASSERT_TRUE(WaitUntilIdle(*spec));
  EXPECT_FALSE(spec->PlotImage().isNull());
  EXPECT_TRUE(dialogs.boxes.empty());

  QTest::keyClick(spec.get(), Qt::Key_R, Qt::ControlModifier);
  ASSERT_EQ(spec->RunButton->text(), "Stop");
  ASSERT_TRUE(QTest::qWaitFor([&] { return spec->RunCount() >= 2; }, 30000));
  QTest::keyClick(spec.get(), Qt::Key_R, Qt::ControlModifier);
  ASSERT_TRUE(WaitUntilIdle(*spec));
  EXPECT_EQ(spec->RunButton->text(), "Run");
  EXPECT_TRUE(dialogs.boxes.empty());
}

// The keys move the marker placed last, one bin at a time (two columns), ten
// with Shift, to the ends of the span with Home and End, never beyond them.
TEST_F(WindowKeysTest, ArrowKeysMoveTheActiveMarker) {
  Start();
  Key(Qt::Key_Right);  // no marker yet: nothing to move
  EXPECT_FALSE(spec->Plot1.Markers.LeftSet || spec->Plot1.Markers.RightSet);

  Click(Qt::LeftButton, 40);
  ASSERT_EQ(QApplication::focusWidget(), spec->ScrollBox1) << "a click gives the plot the focus";
  struct Step {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int column;
  };
  const Step left[] = {{Qt::Key_Right, {}, 42},
                       {Qt::Key_Right, Qt::ShiftModifier, 62},
                       {Qt::Key_Left, {}, 60},
                       {Qt::Key_Left, Qt::ShiftModifier, 40},
                       {Qt::Key_End, {}, 510},
                       {Qt::Key_Right, {}, 510},
                       {Qt::Key_Home, {}, 0},
                       {Qt::Key_Left, Qt::ShiftModifier, 0}};
  for (const Step& s : left) {
    SCOPED_TRACE(QKeySequence(s.key | s.modifiers).toString().toStdString());
    Key(s.key, s.modifiers);
    EXPECT_EQ(spec->Plot1.Markers.MarkerLeftX, s.column);
  }
  // A click between two bins: the first step goes from the nearer bin (of
  // two as near, the even one).
  Click(Qt::RightButton, 101);
  Key(Qt::Key_Right);
  EXPECT_EQ(spec->Plot1.Markers.MarkerRightX, 102);
  EXPECT_EQ(spec->Plot1.Markers.MarkerLeftX, 0) << "only the marker placed last moves";
  EXPECT_FALSE(spec->ReadoutText().isEmpty());

  // Removed, the right marker hands the keys back to the left one.
  spec->View.Markers[1].reset();
  Key(Qt::Key_Right);
  EXPECT_EQ(spec->Plot1.Markers.MarkerLeftX, 2);
}

// With the focus elsewhere the arrow keys keep their own work.
TEST_F(WindowKeysTest, ArrowKeysOnTheTrackBarMoveTheTrackBar) {
  Start();
  Click(Qt::LeftButton, 40);
  spec->AvrCheckBox->click();  // manual amplitude: the track bar takes keys
  spec->TrackBar1->setFocus();
  const int before = spec->TrackBar1->value();
  QTest::keyClick(spec->TrackBar1, Qt::Key_Down);
  EXPECT_NE(spec->TrackBar1->value(), before);
  EXPECT_EQ(spec->Plot1.Markers.MarkerLeftX, 40);
}

}  // namespace
}  // namespace kalvaro
