// The program's own start, as src/app/sa1.cpp runs it (application, the main
// window with its FormCreate, show, event loop), quitting as soon as the
// event loop is idle with the window on the screen (see idle_mark.h).
#include <QApplication>
#include <memory>

#include "app/dialog_host.h"
#include "app/sa.h"
#include "idle_mark.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setApplicationName("kalvaro");
  kalvaro::QtDialogHost dialogs;
  auto Spec = std::make_unique<kalvaro::TSpec>(dialogs);
  Spec->show();
  kalvaro::bench::QuitWhenIdle(*Spec);
  const int result = application.exec();
  // Start-up is measured only against an open port: a closed one means the
  // settings did not reach the window.
  if (!Spec->ComPort1.IsOpen()) {
    std::fprintf(stderr, "kalvaro_idle: the serial port is not open\n");
    return 2;
  }
  return result;
}
