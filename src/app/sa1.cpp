// The program: the application, the one main window Spec, the event loop.
#include <QApplication>
#include <memory>

#include "app/dialog_host.h"
#include "app/sa.h"
#include "app/termination_signals.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setApplicationName("kalvaro");
  kalvaro::InstallTerminationHandlers();
  kalvaro::QtDialogHost dialogs;
  // Closing the window ends the event loop; the window is then destroyed,
  // which closes the serial port.
  auto Spec = std::make_unique<kalvaro::TSpec>(dialogs);
  // A signal during a first-run setup dialog arrives before the loop runs.
  if (kalvaro::TerminationRequested()) return 0;
  Spec->show();
  return application.exec();
}
