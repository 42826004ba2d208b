// The status bar's sections: each keeps to its subject and is replaced when the
// subject changes, none cuts another off; and what "Save" says it wrote.
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTime>

#include "app/analysis_menu.h"
#include "app/plot_view.h"
#include "app/sa.h"
#include "app/status_sections.h"
#include "cycle_wait.h"
#include "window_fixture.h"

namespace kalvaro {
namespace {

class WindowStatusTest : public WindowFixture {
 protected:
  void Start() {
    spec->FFTButton->click();
    ASSERT_TRUE(WaitUntilIdle(*spec));
    ASSERT_TRUE(dialogs.boxes.empty()) << dialogs.boxes[0].text.toStdString();
  }
  void Save(const QString& path) {
    dialogs.fileAnswers = {path};
    spec->Save1->trigger();
    ASSERT_TRUE(dialogs.boxes.empty()) << dialogs.boxes[0].text.toStdString();
  }
  QString Section(StatusSection s) const { return spec->StatusSectionText(s); }
  static QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  QTemporaryDir dir;
};

// The note beside the file name says which record the file holds.
TEST_F(WindowStatusTest, SaveSaysWhichRecordItWrote) {
  Save(dir.filePath("none.hmg"));
  EXPECT_EQ(spec->StatusText(), dir.filePath("none.hmg"));
  EXPECT_EQ(Section(StatusSection::Note), "no channel 1 captured yet: the file holds zeros");
  EXPECT_EQ(Read(dir.filePath("none.hmg")), QByteArray(2049, 0));

  const QTime before = QTime::currentTime();
  Start();
  const QTime after = QTime::currentTime();
  EXPECT_EQ(Section(StatusSection::Note), "") << "a measurement brings other data";
  Save(dir.filePath("ch1.hmg"));
  const QRegularExpression measured("^channel 1 of the measurement at (\\d\\d:\\d\\d:\\d\\d)$");
  const auto match = measured.match(Section(StatusSection::Note));
  ASSERT_TRUE(match.hasMatch()) << Section(StatusSection::Note).toStdString();
  const QTime at = QTime::fromString(match.captured(1), "HH:mm:ss");
  EXPECT_GE(at, before.addMSecs(-before.msec()));
  EXPECT_LE(at, after);
  const QByteArray file = Read(dir.filePath("ch1.hmg"));
  ASSERT_EQ(file.size(), 2049);
  EXPECT_EQ(file.mid(1), QByteArray(reinterpret_cast<const char*>(spec->Record.Samples1.data()), 2048));
}

// A Start after Load: the file's name goes, as does a saved file's note.
TEST_F(WindowStatusTest, StartReplacesTheFileName) {
  Save(dir.filePath("a.hmg"));
  dialogs.fileAnswers = {dir.filePath("a.hmg")};
  spec->Load1->trigger();
  ASSERT_EQ(spec->StatusText(), dir.filePath("a.hmg"));
  Start();
  EXPECT_EQ(spec->StatusText(), "");
  EXPECT_EQ(Section(StatusSection::Note), "");
  EXPECT_EQ(Section(StatusSection::Acquisition), "") << "nothing runs";
}

// "Run ended: ..." stays until the next Start, which replaces it.
TEST_F(WindowStatusTest, RunSummaryGoesAtTheNextStart) {
  spec->RunButton->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return spec->RunCount() >= 2; }, 30000));
  spec->RunButton->click();
  ASSERT_TRUE(WaitUntilIdle(*spec));
  EXPECT_TRUE(Section(StatusSection::Run)
                  .startsWith(QString("Run ended: %1 measurements, ").arg(spec->RunCount())))
      << Section(StatusSection::Run).toStdString();
  EXPECT_EQ(Section(StatusSection::Acquisition), "");
  Start();
  EXPECT_EQ(Section(StatusSection::Run), "");
}

// During a run with markers and averaging the bar keeps one line and the
// window its size: what does not fit beside the others is shortened, with its
// whole text in its tooltip, and shown whole again once there is room.
TEST_F(WindowStatusTest, SectionsKeepOneLineAndTheWindowItsSize) {
  const QSize start = spec->size();
  const QRect plot = spec->ScrollBox1->geometry();
  spec->Analysis1->Averages[2]->trigger();  // Linear 16
  spec->Analysis1->DbView1->trigger();
  Start();
  QTest::mouseClick(spec->Image1, Qt::LeftButton, {}, QPoint(40, 150));
  QTest::mouseClick(spec->Image1, Qt::RightButton, {}, QPoint(120, 150));
  spec->RunButton->click();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return spec->RunCount() >= 3 && Section(StatusSection::Run).contains("per second") &&
               !Section(StatusSection::Acquisition).isEmpty();
      },
      30000));
  const std::pair<StatusSection, const char*> shown[] = {
      {StatusSection::Acquisition, "AcquisitionPanel"},
      {StatusSection::Run, "RunPanel"},
      {StatusSection::Average, "AveragePanel"},
      {StatusSection::Readout, "ReadoutPanel"}};
  // Each section lies inside the bar, beside the others; a shortened one ends
  // in an ellipsis and its tooltip holds the whole text.
  const auto check = [&](bool expectWhole) {
    int shortened = 0;
    QRect before;
    for (const auto& [s, name] : shown) {
      const QString text = Section(s);
      SCOPED_TRACE(name);
      ASSERT_FALSE(text.isEmpty());
      const auto* label = spec->StatusBar1->findChild<QLabel*>(name);
      ASSERT_NE(label, nullptr);
      const QRect place(label->mapTo(spec->StatusBar1, QPoint(0, 0)), label->size());
      EXPECT_TRUE(spec->StatusBar1->rect().contains(place))
          << place.x() << "," << place.width() << " bar " << spec->StatusBar1->width() << " box "
          << label->parentWidget()->geometry().x() << "," << label->parentWidget()->width();
      EXPECT_FALSE(place.intersects(before));
      before = place;
      if (label->text() == text) {
        EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(text));
      } else {
        ++shortened;
        EXPECT_TRUE(label->text().endsWith(QChar(0x2026))) << label->text().toStdString();
        EXPECT_TRUE(label->toolTip().contains(text)) << label->toolTip().toStdString();
      }
    }
    if (expectWhole) {
      EXPECT_EQ(shortened, 0);
    } else {
      EXPECT_GT(shortened, 0) << "they do not fit on one line";
    }
    EXPECT_EQ(spec->StatusBar1->height(), 17);
  };
  check(false);
  EXPECT_EQ(spec->size(), start);
  EXPECT_EQ(spec->ScrollBox1->geometry(), plot);

  const QSize wide(1600, start.height());
  spec->resize(wide);
  const long runs = spec->RunCount();
  ASSERT_TRUE(QTest::qWaitFor([&] { return spec->RunCount() >= runs + 2; }, 30000));
  check(true);
  EXPECT_EQ(spec->size(), wide);

  spec->RunButton->click();
  ASSERT_TRUE(WaitUntilIdle(*spec));
  spec->RemoveMarkersClick();
  EXPECT_EQ(spec->StatusBar1->height(), 17);
  EXPECT_EQ(spec->size(), wide);
}

}  // namespace
}  // namespace kalvaro
