// Draws the main window, after "Load" of the waveform file given, into a PNG:
//   window-picture OUTPUT.png WAVEFORM.hmg
// Every dialog but the file dialog answers as a cancel; nothing is written
// but the picture (the caller points XDG_CONFIG_HOME at a folder of its own,
// so no settings file of the user's is read or written).
#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <cstdio>
#include <memory>

#include "app/dialog_host.h"
#include "app/sa.h"

namespace {

class PictureDialogs : public kalvaro::DialogHost {
 public:
  explicit PictureDialogs(QString file) : file_(std::move(file)) {}
  void ShowMessage(QWidget*, const QString& text, const QString&) override { Say(text); }
  void ShowError(QWidget*, const QString& message) override { Say(message); }
  std::optional<QString> GetOpenFileName(QWidget*, const kalvaro::FileDialogSetup&) override {
    return file_;
  }
  std::optional<QString> GetSaveFileName(QWidget*, const kalvaro::FileDialogSetup&) override {
    return std::nullopt;
  }
  bool ExecPrintDialog(QWidget*, QPrinter&) override { return false; }
  void ExecPageSetupDialog(QWidget*, QPrinter&) override {}
  bool ExecPortSetup(QWidget*, kalvaro::PortSettings&) override { return false; }
  bool said = false;

 private:
  void Say(const QString& text) {
    std::fprintf(stderr, "window-picture: the window says: %s\n", qUtf8Printable(text));
    said = true;
  }
  QString file_;
};

}  // namespace

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setApplicationName("kalvaro");
  if (argc != 3) {
    std::fprintf(stderr, "usage: window-picture OUTPUT.png WAVEFORM.hmg\n");
    return 2;
  }
  const QString output = QString::fromLocal8Bit(argv[1]);
  PictureDialogs dialogs(QString::fromLocal8Bit(argv[2]));
  auto window = std::make_unique<kalvaro::TSpec>(dialogs);
  window->show();
  QApplication::processEvents();
  window->Load1Click();
  QApplication::processEvents();
  if (dialogs.said || window->PlotImage().isNull()) {
    std::fprintf(stderr, "window-picture: nothing was drawn\n");
    return 1;
  }
  if (!window->grab().toImage().save(output, "PNG")) {
    std::fprintf(stderr, "window-picture: cannot write %s\n", qUtf8Printable(output));
    return 1;
  }
  return 0;
}
