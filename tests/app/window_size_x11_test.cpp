// The window's size under a real X server with a window manager (Xvfb and
// openbox, started by this program): after a drag of the size grip or a resize
// from outside to W x H the window is W x H and gets no further resize, with
// one and with several status sections' worth of text. On the offscreen
// platform no window manager answers a resize, so the feedback between the
// status bar and the window's size that once made the window grow without end
// shows only here.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGroupBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <QSizeGrip>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTest>
#include <memory>

#include "app/plot_view.h"
#include "app/sa.h"
#include "app/status_sections.h"
#include "cycle_wait.h"
#include "window_fixture.h"

namespace kalvaro {
namespace {

// Counts the resizes a widget gets.
class ResizeCounter : public QObject {
 public:
  explicit ResizeCounter(QWidget* w) { w->installEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Resize) ++count;
    return false;
  }
};

bool Xdotool(const QStringList& args) {
  return QProcess::execute("xdotool", args) == 0;
}

// Waits until the window has had no resize for `quiet` ms (at most `limit`).
void Settle(QWidget* w, int quiet = 600, int limit = 5000) {
  ResizeCounter counter(w);
  QElapsedTimer total;
  total.start();
  int seen = -1;
  QElapsedTimer still;
  still.start();
  while (total.elapsed() < limit) {
    QTest::qWait(50);
    if (counter.count != seen) {
      seen = counter.count;
      still.restart();
    } else if (still.elapsed() >= quiet) {
      return;
    }
  }
}

struct Case {
  const char* name;
  bool run;   // a continuous run beside the markers: several sections
  bool grip;  // the size grip dragged; otherwise a resize from outside
};

class WindowSizeX11Test : public WindowFixture, public ::testing::WithParamInterface<Case> {};

TEST_P(WindowSizeX11Test, EndsAtTheSizeAskedAndStaysThere) {
  const Case c = GetParam();
  spec->ModeRadioGroup->findChildren<QRadioButton*>()[static_cast<int>(ChannelMode::Both)]->click();
  spec->FFTButton->click();
  ASSERT_TRUE(WaitUntilIdle(*spec));
  ASSERT_TRUE(dialogs.boxes.empty());
  QTest::mouseClick(spec->Image1, Qt::LeftButton, {}, QPoint(60, 150));
  QTest::mouseClick(spec->Image1, Qt::RightButton, {}, QPoint(160, 150));
  ASSERT_FALSE(spec->StatusSectionText(StatusSection::Readout).isEmpty());
  if (c.run) {
    spec->RunButton->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return spec->RunCount() >= 2; }, 20000));
  }
  Settle(spec.get());
  const QSize start = spec->size();

  QSize asked;
  if (c.grip) {
    auto* grip = spec->StatusBar1->findChild<QSizeGrip*>();
    ASSERT_NE(grip, nullptr);
    const QPoint from = grip->mapToGlobal(grip->rect().center());
    const QPoint by(300, 200);
    asked = start + QSize(by.x(), by.y());
    ASSERT_TRUE(Xdotool({"mousemove", QString::number(from.x()), QString::number(from.y())}));
    QTest::qWait(100);
    ASSERT_TRUE(Xdotool({"mousedown", "1"}));
    QTest::qWait(100);
    for (int step = 1; step <= 4; ++step) {
      const QPoint at = from + by * step / 4;
      ASSERT_TRUE(Xdotool({"mousemove", QString::number(at.x()), QString::number(at.y())}));
      QTest::qWait(100);
    }
    ASSERT_TRUE(Xdotool({"mouseup", "1"}));
  } else {
    asked = QSize(1300, 800);
    ASSERT_TRUE(Xdotool({"windowsize", QString::number(spec->winId()),
                         QString::number(asked.width()), QString::number(asked.height())}));
  }
  Settle(spec.get());
  EXPECT_EQ(spec->size(), asked) << "from " << start.width() << " x " << start.height();
  EXPECT_EQ(spec->StatusBar1->height(), 17) << "the status bar keeps one line";

  // Nothing resizes it afterwards, also while the run goes on and the
  // readout changes.
  ResizeCounter later(spec.get());
  QTest::mouseClick(spec->Image1, Qt::LeftButton, {}, QPoint(90, 150));
  QTest::qWait(1500);
  EXPECT_EQ(later.count, 0);
  EXPECT_EQ(spec->size(), asked);
  if (c.run) {
    spec->RunButton->click();
    ASSERT_TRUE(WaitUntilIdle(*spec));
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, WindowSizeX11Test,
                         ::testing::Values(Case{"OneSectionGrip", false, true},
                                           Case{"OneSectionFromOutside", false, false},
                                           Case{"SeveralSectionsGrip", true, true},
                                           Case{"SeveralSectionsFromOutside", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kalvaro

namespace {

// Xvfb on a display number it picks itself, with openbox on it.
struct XServer {
  QProcess xvfb;
  QProcess wm;
  QByteArray display;
  QString error;

  bool Start() {
    for (const char* tool : {"Xvfb", "openbox", "xdotool", "xprop"}) {
      if (QStandardPaths::findExecutable(tool).isEmpty()) {
        error = QString("%1 is needed (scripts/deps installs it)").arg(tool);
        return false;
      }
    }
    // -displayfd 1: Xvfb writes the display number it took to its output.
    xvfb.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1920x1080x24", "-nolisten", "tcp"});
    if (!xvfb.waitForStarted(5000)) {
      error = "Xvfb does not start";
      return false;
    }
    QElapsedTimer t;
    t.start();
    while (!xvfb.canReadLine() && t.elapsed() < 10000) xvfb.waitForReadyRead(200);
    const QByteArray number = xvfb.readLine().trimmed();
    if (number.isEmpty()) {
      error = "Xvfb gives no display number";
      return false;
    }
    display = ":" + number;
    qputenv("DISPLAY", display);
    wm.start("openbox", {});
    if (!wm.waitForStarted(5000)) {
      error = "openbox does not start";
      return false;
    }
    // openbox has taken the screen once it has set the window manager's check.
    t.restart();
    while (t.elapsed() < 10000) {
      QProcess root;
      root.start("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"});
      root.waitForFinished(2000);
      if (root.readAllStandardOutput().contains("window id")) return true;
      QThread::msleep(100);
    }
    error = "openbox does not take the screen";
    return false;
  }
  ~XServer() {
    wm.kill();
    wm.waitForFinished(2000);
    xvfb.terminate();
    if (!xvfb.waitForFinished(2000)) xvfb.kill();
  }
};

}  // namespace

int main(int argc, char** argv) {
  XServer x;
  if (!x.Start()) {
    // A machine without them cannot try this; CI must.
    fprintf(stderr, "window size tests not run: %s\n", qPrintable(x.error));
    return qEnvironmentVariable("CI") == "true" ? 1 : 0;
  }
  qputenv("QT_QPA_PLATFORM", "xcb");
  QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
