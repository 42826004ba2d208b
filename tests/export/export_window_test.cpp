// The exported plot is the window's own picture after "Load" of the same file,
// with the same Setup options and amplitude controls.
#include <QAction>
#include <QCheckBox>
#include <QSlider>
#include <deque>

#include "app/dialog_host.h"
#include "app/sa.h"
#include "export_fixture.h"

namespace kalvaro::testing {
namespace {

// Answers the file dialog with the file to load, and cancels the rest: the
// port setup of a first run, printing. Boxes are only counted.
class AnsweringDialogs : public DialogHost {
 public:
  std::deque<QString> files;
  int boxes = 0;

  void ShowMessage(QWidget*, const QString&, const QString&) override { ++boxes; }
  void ShowError(QWidget*, const QString&) override { ++boxes; }
  std::optional<QString> GetOpenFileName(QWidget*, const FileDialogSetup&) override {
    if (files.empty()) return std::nullopt;
    const QString file = files.front();
    files.pop_front();
    return file;
  }
  std::optional<QString> GetSaveFileName(QWidget*, const FileDialogSetup&) override {
    return std::nullopt;
  }
  bool ExecPrintDialog(QWidget*, QPrinter&) override { return false; }
  void ExecPageSetupDialog(QWidget*, QPrinter&) override {}
  bool ExecPortSetup(QWidget*, PortSettings&) override { return false; }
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

}  // namespace
}  // namespace kalvaro::testing
