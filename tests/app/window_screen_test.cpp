// The window's place on screens of every size: its own place (203, 110) where
// the window fits there, on the screen where it would not. The same test runs
// on several virtual screens and scale factors (see CMakeLists.txt); the
// screen it finds says which outcome is right.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include "app/screen_fit.h"
#include "window_fixture.h"

namespace kalvaro {
namespace {

TEST(FitOnScreenTest, KeepsThePlaceThatFitsAndMovesTheLeastOtherwise) {
  struct Case {
    const char* what;
    QRect available;
    QSize frame;
    QPoint expected;
  };
  const QPoint wanted(203, 110);
  const Case cases[] = {
      {"fits", {0, 0, 1024, 768}, {701, 431}, {203, 110}},
      {"fits exactly", {0, 0, 904, 541}, {701, 431}, {203, 110}},
      {"one pixel too wide", {0, 0, 903, 768}, {701, 431}, {202, 110}},
      {"too low", {0, 0, 1024, 500}, {701, 431}, {203, 69}},
      {"panel at the top and left", {250, 140, 1024, 768}, {701, 431}, {250, 140}},
      {"larger than the screen", {0, 0, 640, 400}, {701, 431}, {0, 0}},
      {"second screen to the left", {-800, 0, 800, 600}, {701, 431}, {-701, 110}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FitOnScreen(wanted, c.frame, c.available), c.expected);
  }
}

using WindowScreenTest = WindowFixture;

TEST_F(WindowScreenTest, WindowIsAtItsPlaceOrOnTheScreen) {
  const QScreen* screen = spec->screen();
  ASSERT_NE(screen, nullptr);
  const QRect available = screen->availableGeometry();
  const QRect frame = spec->frameGeometry();
  SCOPED_TRACE(QString("screen %1 x %2 at scale %3, window frame %4 x %5 at %6, %7")
                   .arg(available.width())
                   .arg(available.height())
                   .arg(screen->devicePixelRatio())
                   .arg(frame.width())
                   .arg(frame.height())
                   .arg(frame.x())
                   .arg(frame.y())
                   .toStdString());
  // Room for the window's outer frame with a title bar of up to 40 pixels.
  const QSize outer = frame.size() + QSize(8, 48);
  if (QRect(QPoint(203, 110), outer).intersected(available) == QRect(QPoint(203, 110), outer)) {
    EXPECT_EQ(spec->pos(), QPoint(203, 110));
    return;
  }
  EXPECT_NE(spec->pos(), QPoint(203, 110));
  // The top-left corner (the title bar) is on the screen; so is the whole
  // window on every axis where it is not larger than the screen.
  EXPECT_TRUE(available.contains(frame.topLeft()));
  if (frame.width() <= available.width()) {
    EXPECT_LE(frame.right(), available.right());
  }
  if (frame.height() <= available.height()) {
    EXPECT_LE(frame.bottom(), available.bottom());
  }
}

}  // namespace
}  // namespace kalvaro
