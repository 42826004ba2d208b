// The exported plot is the window's own picture after "Load" of the same file,
// with the same Setup options and amplitude controls.
#include <QAction>
#include <QCheckBox>
#include <QSlider>
#include <QTemporaryDir>
#include <algorithm>
#include <deque>

#include "app/analysis_menu.h"
#include "app/dialog_host.h"
#include "app/reference_menu.h"
#include "app/sa.h"
#include "display/reference_traces.h"
#include "dsp/volts.h"
#include "export_fixture.h"

namespace kalvaro::testing {
namespace {

// Answers the file dialog with the file to load, and cancels the rest: the
// port setup of a first run, printing. Boxes are only counted.
class AnsweringDialogs : public DialogHost {
 public:
  std::deque<QString> files;
  std::deque<QString> saves;
  int boxes = 0;
  QString lastBox;  // the text of the last box, for a failure's message

  void ShowMessage(QWidget*, const QString& text, const QString&) override {
    ++boxes;
    lastBox = text;
  }
  void ShowError(QWidget*, const QString& text) override {
    ++boxes;
    lastBox = text;
  }
  std::optional<QString> GetOpenFileName(QWidget*, const FileDialogSetup&) override {
    if (files.empty()) return std::nullopt;
    const QString file = files.front();
    files.pop_front();
    return file;
  }
  std::optional<QString> GetSaveFileName(QWidget*, const FileDialogSetup&) override {
    if (saves.empty()) return std::nullopt;
    const QString file = saves.front();
    saves.pop_front();
    return file;
  }
  bool ExecPrintDialog(QWidget*, QPrinter&) override { return false; }
  void ExecPageSetupDialog(QWidget*, QPrinter&) override {}
  bool ExecPortSetup(QWidget*, PortSettings&) override { return false; }
};

// A configuration folder of its own while it lives: a window made meanwhile
// starts as at a first program start, and the view settings it keeps when it
// closes reach no other window.
class FirstStart {
 public:
  FirstStart() : before_(qgetenv("XDG_CONFIG_HOME")) {
    EXPECT_TRUE(config_.isValid());
    qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
  }
  ~FirstStart() { qputenv("XDG_CONFIG_HOME", before_); }
  FirstStart(const FirstStart&) = delete;
  FirstStart& operator=(const FirstStart&) = delete;

 private:
  QByteArray before_;
  QTemporaryDir config_;
};

struct WindowCase {
  const char* name;
  std::vector<std::string> args;
  // What the user does in the window before "Load".
  void (*setUp)(TSpec&);
};

const WindowCase kWindowCases[] = {
    {"as started", {}, [](TSpec&) {}},
    {"Setup options switched",
     {"--no-input-avr", "--high-pass"},
     [](TSpec& w) {
       w.InputAVR1->trigger();
       w.Highpassfilter1->trigger();
     }},
    {"remove DC off", {"--no-remove-dc"}, [](TSpec& w) { w.removeDC1->trigger(); }},
    {"AAR off at position 3",
     {"--manual", "3"},
     [](TSpec& w) {
       w.AvrCheckBox->click();
       w.TrackBar1->setValue(3);
     }},
    {"dB view", {"--db"}, [](TSpec& w) { w.Analysis1->DbView1->trigger(); }},
    {"dB view with the flat top window",
     {"--db", "--window", "flattop"},
     [](TSpec& w) {
       w.Analysis1->DbView1->trigger();
       w.Analysis1->Windows[2]->trigger();
     }},
};

class ExportWindow : public ExportTest {};

TEST_F(ExportWindow, ThePngIsTheWindowsPictureAfterLoad) {
  std::vector<fs::path> inputs;
  for (const char* name : {"sine-1khz.hmg", "two-tones.hmg", "square-250hz.hmg"}) {
    inputs.push_back(fs::path(KALVARO_SAMPLES_DIR) / name);
  }
  inputs.push_back(WriteWaveform("offset.hmg", "sine:700:40:30", 14));

  for (const WindowCase& c : kWindowCases) {
    SCOPED_TRACE(c.name);
    const fs::path out = At(std::string("out-") + c.name);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--png", "--out", out.string()});
    for (const fs::path& input : inputs) args.push_back(input.string());
    const RunResult r = Run(args);
    ASSERT_EQ(r.ExitCode, 0) << r.Err;

    for (const fs::path& input : inputs) {
      SCOPED_TRACE(input.filename().string());
      // A window as at program start for every file, as the export starts
      // every file afresh.
      FirstStart first;
      AnsweringDialogs dialogs;
      TSpec window(dialogs);
      c.setUp(window);
      const int boxesBefore = dialogs.boxes;
      dialogs.files = {QString::fromStdString(input.string())};
      window.Load1->trigger();
      ASSERT_EQ(dialogs.boxes, boxesBefore);
      ASSERT_FALSE(window.PlotImage().isNull());
      EXPECT_TRUE(ReadPng(out / (input.stem().string() + ".png")) == window.PlotImage());
    }
  }
}

// "Export spectrum..." after "Load" writes the very bytes kalvaro-export
// writes with the same choices: one code for both.
TEST_F(ExportWindow, TheWindowsExportIsTheToolsOutput) {
  const fs::path input = fs::path(KALVARO_SAMPLES_DIR) / "two-tones.hmg";
  const struct {
    const char* name;
    std::vector<std::string> args;
    void (*setUp)(TSpec&);
  } cases[] = {
      {"hann", {"--window", "hann"}, [](TSpec&) {}},
      {"db", {"--db"}, [](TSpec& w) { w.Analysis1->DbView1->trigger(); }},
      {"blackman-harris",
       {"--db", "--window=blackman-harris", "--high-pass"},
       [](TSpec& w) {
         w.Analysis1->DbView1->trigger();
         w.Analysis1->Windows[3]->trigger();
         w.Highpassfilter1->trigger();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path out = At(std::string("tool-") + c.name);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--png", "--csv", "--out", out.string(), input.string()});
    const RunResult r = Run(args);
    ASSERT_EQ(r.ExitCode, 0) << r.Err;

    FirstStart first;
    AnsweringDialogs dialogs;
    TSpec window(dialogs);
    // The start-up may report a port it cannot open (another test may hold
    // it); the load and the export must add no box of their own.
    const int boxesBefore = dialogs.boxes;
    c.setUp(window);
    dialogs.files = {QString::fromStdString(input.string())};
    window.Load1->trigger();
    const fs::path mine = At(std::string("window-") + c.name);
    dialogs.saves = {QString::fromStdString(mine.string())};
    window.Analysis1->ExportSpectrum1->trigger();
    ASSERT_EQ(dialogs.boxes, boxesBefore) << dialogs.lastBox.toStdString();
    const std::string csv = ReadText(out / "two-tones.csv");
    EXPECT_EQ(csv.rfind("# window: ", 0), 0u);
    EXPECT_EQ(ReadText(fs::path(mine.string() + ".csv")), csv);
    EXPECT_EQ(ReadBytes(fs::path(mine.string() + ".png")), ReadBytes(out / "two-tones.png"));
  }
}

// A table kalvaro-export writes with the levels in volts loads as a reference:
// the sine's magnitude at its bin, the unit its columns name.
TEST_F(ExportWindow, AVoltsTableLoadsAsAReferenceInItsUnit) {
  // 50 codes on bin 50 (code 9): 0.1 V peak at the tip at 5 mV/div, x10.
  WriteWaveform("sine.hmg", "sine:97656.25:50", 9);
  for (const char* unit : {"dbv", "dbu", "dbm", "v"}) {
    SCOPED_TRACE(unit);
    const fs::path out = At(std::string("volts-") + unit);
    const RunResult r = Run({"--csv", "--vdiv", "1=0.005", "--probe", "1=10", "--unit", unit,
                             "--out", out.string(), At("sine.hmg").string()});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    ASSERT_NE(ReadText(out / "sine.csv").find(",ch1_dbv"), std::string::npos);

    FirstStart first;
    AnsweringDialogs dialogs;
    TSpec window(dialogs);
    const int boxesBefore = dialogs.boxes;
    dialogs.files = {QString::fromStdString((out / "sine.csv").string())};
    window.References1->Load1->trigger();
    ASSERT_EQ(dialogs.boxes, boxesBefore) << dialogs.lastBox.toStdString();
    ASSERT_EQ(window.References1->References().size(), 1u);
    const ReferenceTrace& ref = window.References1->References()[0];
    EXPECT_EQ(ref.Unit, UnitByName(unit).value());
    EXPECT_EQ(ref.Channel, "ch1");
    EXPECT_EQ(ref.TimebaseCode, std::optional<std::uint8_t>(9));
    ASSERT_EQ(ref.Magnitude.size(), 256u);
    const auto peak = std::max_element(ref.Magnitude.begin(), ref.Magnitude.end());
    EXPECT_EQ(peak - ref.Magnitude.begin(), 50);
    EXPECT_NEAR(*peak, 50 / FullScaleAmplitude, 1e-3);
  }
}

}  // namespace
}  // namespace kalvaro::testing
