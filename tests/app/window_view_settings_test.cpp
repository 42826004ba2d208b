// The view kept between runs: what one window leaves, the next one starts
// with; what is not kept starts as at every start; "Reset view"; and a view
// file that cannot be used.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QFileInfo>
#include <cstring>
#include <functional>

#include "app/analysis_menu.h"
#include "app/plot_view.h"
#include "app/reference_menu.h"
#include "app/sa.h"
#include "app/span_control.h"
#include "app/status_sections.h"
#include "app/texts.h"
#include "as_nobody.h"
#include "cycle_wait.h"
#include "window_fixture.h"

namespace kalvaro {
namespace {

class WindowViewSettingsTest : public WindowFixture {
 protected:
  QString ViewFile() const { return config.filePath("kalvaro/view.ini"); }
  int CheckedWindow() const {
    for (std::size_t i = 0; i < spec->Analysis1->Windows.size(); ++i) {
      if (spec->Analysis1->Windows[i]->isChecked()) return static_cast<int>(i);
    }
    return -1;
  }
  // The view of a window at first start.
  struct View {
    bool db;
    int dbPerDivision;
    WindowKind window;
    AverageMode average;
    bool measurements;
    QSize size;
    QPoint place;
    double spanStart;
    double spanStop;
    bool fullPreset;
    QStringList references;  // names, check marks and spectra
    bool operator==(const View&) const = default;
  };
  View Now() const {
    return {spec->Analysis1->DbView(),  spec->Analysis1->DbPerDivision(),
            spec->Analysis1->Window(),  spec->Analysis1->Average(),
            spec->Analysis1->Measurements1->isChecked(), spec->size(), spec->pos(),
            spec->Span1->StartBin(), spec->Span1->StopBin(), spec->Span1->FullPreset(),
            spec->References1->ToSettings()};
  }
  // What starts as at every start, view file or not.
  void ExpectStartState() const {
    EXPECT_TRUE(spec->AvrCheckBox->isChecked());
    EXPECT_EQ(spec->TrackBar1->value(), 8);
    EXPECT_FALSE(spec->Plot1.Markers.LeftSet || spec->Plot1.Markers.RightSet);
    EXPECT_TRUE(spec->InputAVR1->isChecked());
    EXPECT_TRUE(spec->removeDC1->isChecked());
    EXPECT_FALSE(spec->Highpassfilter1->isChecked());
  }
  // Everything changed that a user can change.
  void ChangeEverything() {
    spec->Analysis1->DbView1->trigger();
    spec->Analysis1->CoarseScale1->trigger();
    spec->Analysis1->Windows[3]->trigger();
    spec->Analysis1->Averages[4]->trigger();
    spec->Analysis1->Measurements1->trigger();
    spec->resize(spec->width() + 40, spec->height() + 30);
    spec->move(spec->pos() + QPoint(17, 11));
    spec->FFTButton->click();
    ASSERT_TRUE(WaitUntilIdle(*spec));
    spec->Span1->FullSpan1->trigger();
    spec->Span1->SetSpan(310.5, 400.25);
    // Two references, the first one hidden.
    spec->References1->Store1->trigger();
    spec->References1->Store1->trigger();
    const QList<QAction*> items = spec->References1->Menu->actions();
    ASSERT_EQ(items.size(), 7);  // four items, a separator, two references
    items[5]->trigger();
    spec->AvrCheckBox->click();
    spec->TrackBar1->setValue(3);
    QTest::mouseClick(spec->Image1, Qt::LeftButton, {}, QPoint(40, 150));
    spec->Highpassfilter1->trigger();
    spec->InputAVR1->trigger();
  }
};

// The values earlier versions wrote for the standard span and the original
// texts ("specified") are still read; the window writes the new names.
TEST_F(WindowViewSettingsTest, EarlierNamesOfTheStartSpanAndTextsAreRead) {
  spec.reset();
  QDir().mkpath(QFileInfo(ViewFile()).path());
  QFile ini(ViewFile());
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ini.write("[View]\nSpanPreset=specified\nTexts=specified\nDbView=true\n");
  ini.close();
  Recreate();
  EXPECT_EQ(spec->StatusSectionText(StatusSection::Note), "") << "nothing refused";
  EXPECT_TRUE(spec->Span1->StandardSpan1->isChecked());
  EXPECT_EQ(TextsInUse(), TextLanguage::Original);
  EXPECT_TRUE(spec->Analysis1->DbView());
  spec.reset();
  QFile written(ViewFile());
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  const QByteArray text = written.readAll();
  EXPECT_TRUE(text.contains("SpanPreset=standard")) << text.toStdString();
  EXPECT_TRUE(text.contains("Texts=original")) << text.toStdString();
  Recreate();
}

TEST_F(WindowViewSettingsTest, TheViewIsKeptAcrossStartsAndResetReturnsToTheFirst) {
  const View first = Now();
  EXPECT_EQ(first.db, false);
  EXPECT_EQ(first.window, WindowKind::Hann);
  EXPECT_EQ(first.average, AverageMode::Off);
  EXPECT_EQ(spec->StatusSectionText(StatusSection::Note), "") << "no view file yet: no note";

  ChangeEverything();
  const View changed = Now();
  ASSERT_NE(changed.size, first.size);
  ASSERT_EQ(changed.references.size(), 2);
  ASSERT_EQ(changed.references[0].split('\t').value(3), "0") << "hidden";
  Recreate();
  EXPECT_TRUE(QFile::exists(ViewFile()));
  EXPECT_EQ(Now(), changed);
  EXPECT_EQ(spec->Analysis1->DbPerDivision(), 20);
  EXPECT_EQ(CheckedWindow(), 3);
  ExpectStartState();
  EXPECT_EQ(spec->StatusSectionText(StatusSection::Note), "");

  // Reset, with something drawn and a marker set: back to the first start.
  spec->FFTButton->click();
  ASSERT_TRUE(WaitUntilIdle(*spec));
  spec->AvrCheckBox->click();
  spec->TrackBar1->setValue(4);
  QTest::mouseClick(spec->Image1, Qt::RightButton, {}, QPoint(60, 150));
  spec->Highpassfilter1->trigger();
  spec->ResetView1->trigger();
  EXPECT_EQ(Now(), first);
  ExpectStartState();
  EXPECT_TRUE(spec->TrackBar1->isEnabled() == false);
  EXPECT_FALSE(spec->PlotImage().isNull()) << "the data stay, drawn in the first view";
  // And it stays reset.
  Recreate();
  EXPECT_EQ(Now(), first);
}

// A view file that cannot be used: the window starts all the same, in the
// first view for what it could not take, and the status bar says so.
TEST_F(WindowViewSettingsTest, UnusableViewFileGivesTheFirstViewAndANote) {
  const View first = Now();
  struct Case {
    const char* name;
    std::function<void(const QString&)> make;
    bool dbKept;  // the one good value in the file is taken
  };
  const auto write = [](const QByteArray& bytes) {
    return [bytes](const QString& path) {
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
      f.write(bytes);
    };
  };
  const Case cases[] = {
      {"a folder", [](const QString& path) { QDir().mkpath(path); }, false},
      {"not text", write(QByteArray("[View]\nDbView=true\n\0\x01\x02", 22)), false},
      {"values out of range",
       write("[View]\nDbView=true\nDbPerDivision=15\nWindow=triangle\nAveraging=99\n"
             "Measurements=maybe\nGeometry=@ByteArray(nonsense)\n"),
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    spec.reset();
    QFile::remove(ViewFile());
    QDir(ViewFile()).removeRecursively();
    c.make(ViewFile());
    Recreate();
    const QString note = spec->StatusSectionText(StatusSection::Note);
    EXPECT_TRUE(note.startsWith("View settings")) << note.toStdString();
    const QString tip = spec->findChild<QLabel*>("NotePanel")->toolTip();
    EXPECT_TRUE(tip.startsWith(QDir::toNativeSeparators(ViewFile()) + ": ")) << tip.toStdString();
    View expected = first;
    expected.db = c.dbKept;
    EXPECT_EQ(Now(), expected);
    ExpectStartState();
    EXPECT_TRUE(startupBoxes.empty());
  }
}

// A file that is no view file (not text, far too large) is kept aside as
// view.ini.bad, as it was, before the window writes a new one, and the status
// bar says so.
TEST_F(WindowViewSettingsTest, ABadViewFileIsKeptAsideBeforeANewOneIsWritten) {
  const QByteArray png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
  struct Case {
    const char* name;
    QByteArray bytes;
    qint64 size;  // made sparse to this size
  };
  const Case cases[] = {{"a picture named view.ini", png, 16},
                        {"over 4 MiB", "[View]\nDbView=true\n", qint64{5} << 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    spec.reset();
    QFile::remove(ViewFile());
    QFile::remove(ViewFile() + ".bad");
    {
      QFile f(ViewFile());
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(c.bytes);
      ASSERT_TRUE(f.resize(c.size));
    }
    Recreate();
    const QString note = spec->StatusSectionText(StatusSection::Note);
    EXPECT_TRUE(note.startsWith("View settings not used: ")) << note.toStdString();
    EXPECT_TRUE(note.endsWith("; kept as view.ini.bad")) << note.toStdString();
    QFile aside(ViewFile() + ".bad");
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.size(), c.size);
    EXPECT_EQ(aside.read(c.bytes.size()), c.bytes);
    spec->Analysis1->DbView1->trigger();
    Recreate();
    EXPECT_TRUE(spec->Analysis1->DbView()) << "a new view file was written";
    EXPECT_EQ(spec->StatusSectionText(StatusSection::Note), "");
    EXPECT_EQ(QFileInfo(ViewFile() + ".bad").size(), c.size) << "and the one aside kept";
  }
}

// The view file is saved as every file is: its other names, its rights, its
// access control list and its extended attributes stay.
TEST_F(WindowViewSettingsTest, TheViewFileKeepsItsLinksAndAttributes) {
  spec->Analysis1->DbView1->trigger();
  Recreate();
  const std::string path = QFile::encodeName(ViewFile()).toStdString();
  const std::string other = QFile::encodeName(config.filePath("view-copy.ini")).toStdString();
  ASSERT_EQ(::link(path.c_str(), other.c_str()), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0604), 0);
  if (::setxattr(path.c_str(), "user.kalvaro", "kept", 4, 0) != 0) {
    KALVARO_CANNOT_SET_UP("a user attribute on " << path << ": " << std::strerror(errno));
  }
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  spec->Analysis1->Windows[3]->trigger();
  spec.reset();
  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_nlink, 2u);
  EXPECT_EQ(after.st_mode, before.st_mode);
  char value[16] = {};
  EXPECT_EQ(::getxattr(path.c_str(), "user.kalvaro", value, sizeof value), 4);
  EXPECT_STREQ(value, "kept");
  Recreate();
  EXPECT_EQ(CheckedWindow(), 3);
  QFile copy(config.filePath("view-copy.ini"));
  ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
  QFile file(ViewFile());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(copy.readAll(), file.readAll()) << "the other name holds the new view too";
}

// A configuration folder the user may not write: the view cannot be kept, and
// the status bar says so at start.
TEST_F(WindowViewSettingsTest, AFolderThatCannotTakeTheViewIsNamedAtStart) {
  spec.reset();
  QFile::remove(ViewFile());
  const std::string folder = QFile::encodeName(config.filePath("kalvaro")).toStdString();
  ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(config.path()).constData(), 0755), 0);
  {
    test::ProcessAsNobody user;
    if (!user.held()) KALVARO_CANNOT_SET_UP("the tests could not become nobody");
    Recreate();
    EXPECT_EQ(spec->StatusSectionText(StatusSection::Note),
              "View settings will not be kept: Permission denied");
    spec.reset();
  }
  ::chmod(folder.c_str(), 0755);
  EXPECT_FALSE(QFile::exists(ViewFile()));
}

}  // namespace
}  // namespace kalvaro
