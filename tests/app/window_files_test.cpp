// "Save" and "Load" of the File menu, with the file dialogs answered by the test.
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include "app/sa.h"
#include "app/status_sections.h"
#include "cycle_wait.h"
#include "files/waveform_file.h"
#include "reference_plot.h"
#include "sim_options.h"
#include "window_fixture.h"

namespace kalvaro {
namespace {

// Drives the window's Save and Load actions end to end with real files in a temporary directory.
// Each test queues paths in dialogs.fileAnswers, triggers the actions, then compares the bytes on
// disk, the record held by the window, the plot and the status texts. Answers are used in the
// order they are listed, so that order must match the order of the triggers. The files are 2049
// bytes long: the timebase code first, then the 2048 samples of channel 1. Expected contents come
// from a byte pattern, from the simulator's own functions or from a Reference drawing,
// independently of the window.
class WindowFilesTest : public WindowFixture {
 protected:
  QString PathOf(const QString& name) const { return dir.filePath(name); }
  // A file that can't be opened yields an empty array, so a missing file fails the caller's
  // comparison instead of stopping the test here.
  static QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // The function must return void because ASSERT_TRUE returns from it on failure. That return
  // leaves only this helper, and the calling test goes on.
  static void Write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  // The i / 7 term keeps the bytes from repeating every 256 positions, so data shifted by a whole
  // block would show. Byte 0 is 0, while byte 256 is 7936 + 36, which is 36 after the cast to
  // char.
  static QByteArray Pattern(int size) {
    QByteArray b(size, 0);
    for (int i = 0; i < size; ++i) b[i] = static_cast<char>(i * 31 + i / 7);
    return b;
  }

  // googletest builds a new fixture for each test, so each gets its own directory and fixed file
  // names can't collide between tests.
  QTemporaryDir dir;
};

TEST_F(WindowFilesTest, SaveBeforeAnyMeasurementWritesZeros) {
  dialogs.fileAnswers = {PathOf("first.hmg")};
  spec->Save1->trigger();
  ASSERT_EQ(dialogs.fileDialogs.size(), 1u);
  const auto& shown = dialogs.fileDialogs[0];
  EXPECT_TRUE(shown.save);
  EXPECT_EQ(shown.setup.filter, "*.hmg");
  EXPECT_EQ(shown.setup.initialName, "*.hmg");
  EXPECT_EQ(shown.setup.title, "");
  EXPECT_EQ(Read(PathOf("first.hmg")), QByteArray(2049, 0));
  EXPECT_EQ(spec->StatusText(), PathOf("first.hmg"));
  EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(WindowFilesTest, SaveUnderThePatternWritesNothing) {
  // The untouched pattern counts as no name, both bare and behind a directory. The file system may
  // accept an asterisk in a name, so the test also checks that no file is literally called that.
  for (const QString& name : {QString("*.hmg"), PathOf("*.hmg")}) {
    SCOPED_TRACE(name.toStdString());
    dialogs.fileAnswers = {name};
    spec->Save1->trigger();
    EXPECT_EQ(spec->StatusText(), "!! file save ERROR !!");
    EXPECT_FALSE(QFile::exists(name));
  }
  // A name typed without a suffix gets ".hmg", so that "Load" and the export
  // find the file; one with a suffix is taken as typed.
  const std::pair<QString, QString> names[] = {{"plain", "plain.hmg"}, {"data.v2", "data.v2"}};
  for (const auto& [typed, written] : names) {
    dialogs.fileAnswers = {PathOf(typed)};
    spec->Save1->trigger();
    EXPECT_EQ(spec->StatusText(), PathOf(written));
    EXPECT_EQ(Read(PathOf(written)).size(), 2049);
  }
  // The suffix must replace the typed name, not lead to a second file beside it.
  EXPECT_FALSE(QFile::exists(PathOf("plain")));
}

TEST_F(WindowFilesTest, CancelledDialogsChangeNothing) {
  // No answers are queued here, which the dialogs treat as cancelling.
  spec->Save1->trigger();
  spec->Load1->trigger();
  EXPECT_EQ(dialogs.fileDialogs.size(), 2u);
  EXPECT_EQ(spec->StatusText(), "");
  EXPECT_TRUE(spec->PlotImage().isNull());
}

TEST_F(WindowFilesTest, LoadTakesTheRecordAndSaveWritesItBackByteForByte) {
  const QByteArray original = Pattern(2049);
  Write(PathOf("in.hmg"), original);
  dialogs.fileAnswers = {PathOf("in.hmg"), PathOf("out.hmg")};
  spec->Load1->trigger();
  ASSERT_EQ(dialogs.fileDialogs.size(), 1u);
  EXPECT_FALSE(dialogs.fileDialogs[0].save);
  EXPECT_EQ(dialogs.fileDialogs[0].setup.title, "Oszi file");
  EXPECT_EQ(dialogs.fileDialogs[0].setup.filter, "*.hmg");
  EXPECT_EQ(dialogs.fileDialogs[0].setup.initialName, "*.hmg");
  EXPECT_EQ(spec->StatusText(), PathOf("in.hmg"));
  EXPECT_EQ(spec->Record.TimebaseCode, static_cast<std::uint8_t>(original[0]));
  // Sample i sits at byte i + 1 of the file, so the last sample, 2047, is byte 2048.
  EXPECT_EQ(spec->Record.Samples1[2047], static_cast<std::uint8_t>(original[2048]));
  EXPECT_FALSE(spec->PlotImage().isNull());

  spec->Save1->trigger();
  EXPECT_EQ(Read(PathOf("out.hmg")), original);
  EXPECT_TRUE(dialogs.boxes.empty());
}

// A file holds channel 1's samples with the timebase code they came with,
// whatever exchanges came after them: an exchange without channel 1 ("CH 2"),
// or one that failed, leaves the pair as it was.
TEST_F(WindowFilesTest, SaveWritesChannel1WithTheTimebaseItCameWith) {
  const QString loaded = PathOf("loaded.hmg");
  ASSERT_EQ(RunScopeSim(
                {"--ch1", "sine:3000:90", "--timebase", "5", "--write-file", loaded.toStdString()}),
            0);
  const QByteArray fromFile = Read(loaded);
  ASSERT_EQ(fromFile.size(), 2049);
  // The expected measurement is computed from the simulator's default options, the same ones
  // StartSimulator({}) runs with below. The timebase byte is then put in front to give the file
  // layout.
  const sim::SampleRecord measured = sim::ChannelSamples(*sim::ParseSimArgs({}), 1);
  QByteArray fromScope(1, static_cast<char>(sim::SimOptions{}.timebase));
  fromScope.append(reinterpret_cast<const char*>(measured.data()), SampleCount);

  struct Case {
    const char* name;
    bool load;                      // channel 1 from the file, else from a "CH 1" measurement
    std::vector<std::string> then;  // the simulator of the exchange that follows
  };
  const Case cases[] = {
      {"load, then CH 2 at another timebase", true, {"--timebase", "20"}},
      {"CH 1, then CH 2 at another timebase", false, {"--timebase", "20"}},
      {"load, then a silent oscilloscope", true, {"--fault", "silent"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new simulator and window for each case keep the record of the previous case from passing
    // for this one's.
    StartSimulator({});
    Recreate();
    if (c.load) {
      dialogs.fileAnswers = {loaded};
      spec->Load1->trigger();
    } else {
      spec->FFTButton->click();
      ASSERT_TRUE(WaitUntilIdle(*spec));
    }
    // "Port" switches over to an oscilloscope set up otherwise.
    ScopeSimProcess next(c.then);
    ASSERT_TRUE(next.ok()) << next.error();
    dialogs.portAnswer = [&](PortSettings& settings) {
      settings.Port = next.device();
      return true;
    };
    spec->Port1->trigger();
    ASSERT_TRUE(dialogs.boxes.empty());
    // The buttons are picked by the numeric value of ChannelMode, so their order in the group must
    // match the enum.
    spec->ModeRadioGroup->findChildren<QRadioButton*>()[static_cast<int>(ChannelMode::Ch2)]->click();
    spec->FFTButton->click();
    ASSERT_TRUE(WaitUntilIdle(*spec));
    dialogs.fileAnswers = {PathOf("saved.hmg")};
    spec->Save1->trigger();
    // In the first case the loaded file has timebase 5 and the later exchange runs at 20. The
    // saved first byte must still be 5, because the code belongs to channel 1's samples and not to
    // the latest exchange.
    EXPECT_EQ(Read(PathOf("saved.hmg")), c.load ? fromFile : fromScope);
    // The note says which record the file holds.
    const QString note = spec->StatusSectionText(StatusSection::Note);
    EXPECT_TRUE(note.startsWith(c.load ? "channel 1 loaded from loaded.hmg"
                                       : "channel 1 of the measurement at "))
        << note.toStdString();
    // Unless the silent oscilloscope left channel 1 shown.
    const bool channel2Shown = c.then[0] != "--fault";
    EXPECT_EQ(note.endsWith("(the last channel 1 record, not the channel 2 record shown)"),
              channel2Shown)
        << note.toStdString();
  }
}

TEST_F(WindowFilesTest, LoadDrawsChannelOneWhateverTheModeAndTheStatus) {
  const QString file = PathOf("sine.hmg");
  ASSERT_EQ(RunScopeSim(
                {"--ch1", "sine:1000:100", "--timebase", "13", "--write-file", file.toStdString()}),
            0);
  // CH 2 is chosen before loading to show that Load ignores the mode and draws channel 1.
  spec->ModeRadioGroup->findChildren<QRadioButton*>()[static_cast<int>(ChannelMode::Ch2)]->click();
  dialogs.fileAnswers = {file};
  spec->Load1->trigger();
  EXPECT_TRUE(dialogs.boxes.empty());  // no test of the digital-mode bit

  const QByteArray bytes = Read(file);
  Reference ref;
  // The reference takes its samples from the file, skipping the timebase byte, and needs them
  // before the grid and the analysis.
  ref.SetChannel1(static_cast<std::uint8_t>(bytes[0]),
                  reinterpret_cast<const std::uint8_t*>(bytes.constData() + 1));
  ref.Grid();
  ref.Analyse(1);
  ref.Draw(1);
  EXPECT_TRUE(spec->PlotImage() == ref.Image());
  // Channel 2's spectrum must still be all zeros, as Load analyses channel 1 alone.
  EXPECT_EQ(spec->Pipeline.Linear(AnalysedChannel::Ch2), ComplexBuffer{});
}

// A longer file is taken from its first 2049 bytes, as ever, and the status
// bar says how many it held; a file of the right size leaves no note.
TEST_F(WindowFilesTest, LongerFileIsLoadedFromItsFirstBytesAndTheNoteSaysSo) {
  const QByteArray record = Pattern(2049);
  Write(PathOf("longer.hmg"), record + QByteArray(3000, 0x55));
  Write(PathOf("exact.hmg"), record);
  dialogs.fileAnswers = {PathOf("longer.hmg"), PathOf("exact.hmg")};
  spec->Load1->trigger();
  EXPECT_TRUE(dialogs.boxes.empty());
  EXPECT_EQ(spec->StatusText(), PathOf("longer.hmg"));
  // Byte 2048 of the pattern is 36, while the appended filler is 0x55, or 85, so reading from the
  // wrong end would be noticed.
  EXPECT_EQ(spec->Record.Samples1[2047], static_cast<std::uint8_t>(record[2048]));
  EXPECT_EQ(spec->StatusSectionText(StatusSection::Note),
            "longer.hmg: 5049 bytes, the first 2049 used");
  const QImage plot = spec->PlotImage();
  // The second file holds the same record without the extra 3000 bytes. An equal picture shows
  // that they had no influence, and the empty note that the earlier one was cleared.
  spec->Load1->trigger();
  EXPECT_EQ(spec->StatusSectionText(StatusSection::Note), "");
  EXPECT_EQ(spec->PlotImage(), plot);
}

TEST_F(WindowFilesTest, ShortFileChangesNothingAndSaysWhy) {
  // A good file is loaded first so that there is a record, a plot and a status text to preserve.
  // The short file is filled with 7, so a partial read would change the timebase code from 0 to 7.
  dialogs.fileAnswers = {PathOf("good.hmg"), PathOf("short.hmg")};
  Write(PathOf("good.hmg"), Pattern(2049));
  spec->Load1->trigger();
  const std::uint8_t code = spec->Record.TimebaseCode;
  const SampleBlock samples = spec->Record.Samples1;
  const QImage plot = spec->PlotImage();

  Write(PathOf("short.hmg"), QByteArray(1000, 7));
  spec->Load1->trigger();
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_TRUE(dialogs.boxes[0].error);
  EXPECT_TRUE(dialogs.boxes[0].text.contains(PathOf("short.hmg")));
  EXPECT_TRUE(dialogs.boxes[0].text.contains("1000"));
  EXPECT_EQ(spec->Record.TimebaseCode, code);
  EXPECT_EQ(spec->Record.Samples1, samples);
  EXPECT_EQ(spec->PlotImage(), plot);
  EXPECT_EQ(spec->StatusText(), PathOf("good.hmg"));
}

TEST_F(WindowFilesTest, UnopenableFileIsReportedInTheStatusBar) {
  // One path doesn't exist and the other is a directory, which exists but can't be read as a file.
  dialogs.fileAnswers = {PathOf("missing.hmg"), dir.path()};
  for (int i = 0; i < 2; ++i) {
    spec->Load1->trigger();
    EXPECT_EQ(spec->StatusText(), "!! file load ERROR !!");
  }
  EXPECT_TRUE(dialogs.boxes.empty());
  EXPECT_TRUE(spec->PlotImage().isNull());
}

TEST_F(WindowFilesTest, FailedSaveShowsTheErrorAndKeepsTheStatusText) {
  // The first save succeeds and sets the status text; the second is aimed at a directory. Unlike a
  // failed open on Load, this failure appears in an error box, and the status bar goes on naming
  // the last file written.
  dialogs.fileAnswers = {PathOf("ok.hmg"), dir.path()};
  spec->Save1->trigger();
  spec->Save1->trigger();
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_TRUE(dialogs.boxes[0].error);
  EXPECT_TRUE(dialogs.boxes[0].text.contains(dir.path()));
  EXPECT_EQ(spec->StatusText(), PathOf("ok.hmg"));
}

}  // namespace
}  // namespace kalvaro
