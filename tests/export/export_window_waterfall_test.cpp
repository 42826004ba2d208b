// A past record brought back from the window's waterfall has channel 1's
// figures of its own file: "Save" writes that record, and kalvaro-export
// --measure of the saved file under the same window gives the very row the
// window shows the figures of.
#include <QAction>
#include <QTemporaryDir>
#include <deque>

#include "app/analysis_menu.h"
#include "app/dialog_host.h"
#include "app/sa.h"
#include "dsp/measurement_csv.h"
#include "export_fixture.h"

namespace kalvaro::testing {
namespace {

class Dialogs : public DialogHost {
 public:
  std::deque<QString> files;
  int boxes = 0;
  void ShowMessage(QWidget*, const QString&, const QString&) override { ++boxes; }
  void ShowError(QWidget*, const QString&) override { ++boxes; }
  std::optional<QString> GetOpenFileName(QWidget*, const FileDialogSetup&) override { return Next(); }
  std::optional<QString> GetSaveFileName(QWidget*, const FileDialogSetup&) override { return Next(); }
  bool ExecPrintDialog(QWidget*, QPrinter&) override { return false; }
  void ExecPageSetupDialog(QWidget*, QPrinter&) override {}
  bool ExecPortSetup(QWidget*, PortSettings&) override { return false; }

 private:
  std::optional<QString> Next() {
    if (files.empty()) return std::nullopt;
    const QString file = files.front();
    files.pop_front();
    return file;
  }
};

class ExportWindowWaterfall : public ExportTest {};

TEST_F(ExportWindowWaterfall, APastRecordsFiguresAreTheExportsOfItsSavedFile) {
  // Four records of one tone whose second harmonic grows: every record's
  // figures differ from the others'.
  std::vector<fs::path> inputs;
  for (int i = 0; i < 4; ++i) {
    const std::string signal =
        "sine:3000:90,h2=" + std::to_string(-50 + 6 * i) + ",noise=" + std::to_string(1 + i);
    inputs.push_back(WriteWaveform("r" + std::to_string(i) + ".hmg", signal.c_str(), 13, 7 + i));
  }
  for (const auto& [window, item] : {std::pair{"hann", 1}, std::pair{"flattop", 2}}) {
    SCOPED_TRACE(window);
    QTemporaryDir config;
    const QByteArray before = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    Dialogs dialogs;
    int boxesBefore = 0;
    {
      TSpec spec(dialogs);
      spec.show();  // the panel's text is that of a panel shown
      // The start-up may report a port it cannot open (another test may
      // hold it); what follows must add no box of its own.
      boxesBefore = dialogs.boxes;
      spec.Analysis1->Windows[static_cast<std::size_t>(item)]->trigger();
      spec.Waterfall1->trigger();
      spec.Analysis1->Measurements1->trigger();
      // Each file's panel as its Load showed it (a file starts the analysis afresh).
      std::vector<QString> panels;
      for (const fs::path& input : inputs) {
        dialogs.files = {QString::fromStdString(input.string())};
        spec.Load1->trigger();
        panels.push_back(spec.MeasurementsText());
      }
      ASSERT_EQ(spec.Memory.Count(), 4);
      for (int age = 0; age < 4; ++age) {
        SCOPED_TRACE(age);
        spec.RecallLine(age);
        // The panel shows that record's figures, marked as a past record.
        const QString panel = spec.MeasurementsText();
        EXPECT_TRUE(panel.startsWith("Past record " + QString::number(4 - age) + " of ")) << panel.toStdString();
        EXPECT_EQ(panel.mid(panel.indexOf("\n\n") + 2), panels[static_cast<std::size_t>(3 - age)]);
        const std::string saved = std::string("saved-") + window + std::to_string(age) + ".hmg";
        dialogs.files = {QString::fromStdString(At(saved).string())};
        spec.Save1->trigger();
        // The saved file is that record's own.
        EXPECT_EQ(ReadBytes(At(saved)), ReadBytes(inputs[static_cast<std::size_t>(3 - age)]));
        const RunResult r = Run({"--measure", "--window", window, saved});
        ASSERT_EQ(r.ExitCode, 0) << r.Err;
        EXPECT_EQ(r.Out, MeasureCsvHeader() +
                             MeasureCsvRow(saved, "ch1", 13,
                                           spec.Memory.RecalledAnalysis()
                                               .Channel(AnalysedChannel::Ch1)
                                               .Figures()));
      }
    }
    qputenv("XDG_CONFIG_HOME", before);
    EXPECT_EQ(dialogs.boxes, boxesBefore);
  }
}

}  // namespace
}  // namespace kalvaro::testing
