// What the window writes and reads through its dialogs: the waveform file
// ("Save", "Load"), the spectrum's table and picture ("Export spectrum..."),
// the window's picture on the printer ("Print") and the report ("Print
// report...", "Export report (PDF)..."). Each tells the window what its
// status bar is to show; the printer is kept for the run.
#pragma once

#include <QCoreApplication>
#include <QImage>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QPrinter;
class QWidget;

namespace kalvaro {

class DialogHost;
class Instrument;
struct InstrumentChoices;
struct ReportContent;

struct FileOutcome {
  std::optional<QString> StatusText;  // the first panel: a file's name, or an error
  std::optional<QString> Note;        // the note section
  bool Loaded = false;                // a record came in from a file: analyse and draw it
};

class FileCommands {
  // The texts are the window's, with the window's translations.
  Q_DECLARE_TR_FUNCTIONS(kalvaro::TSpec)

 public:
  FileCommands(DialogHost& dialogs, QWidget& window, Instrument& instrument);
  ~FileCommands();

  FileOutcome Save();
  FileOutcome Load();
  FileOutcome ExportSpectrum(const InstrumentChoices& choices);
  void Print(const QImage& client);
  void PrintReport(const std::function<ReportContent()>& report);
  FileOutcome ExportReport(const std::function<ReportContent()>& report);
  // Made at first use: a printer asks the print system (CUPS) for its
  // default printer, which would otherwise hold up every start.
  QPrinter& Printer();

 private:
  DialogHost& dialogs_;
  QWidget& window_;
  Instrument& instrument_;
  std::unique_ptr<QPrinter> printer_;
  void PrintFailed(const QPrinter& printer);
};

}  // namespace kalvaro
