// The program: the application, the one main window Spec, the event loop.
#include <QApplication>
#include <memory>

#include "app/dialog_host.h"
#include "app/sa.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setApplicationName("kalvaro");
  kalvaro::QtDialogHost dialogs;
  // Closing the window ends the event loop; the window is then destroyed,
  // which closes the serial port.
  auto Spec = std::make_unique<kalvaro::TSpec>(dialogs);
  Spec->show();
  return application.exec();
}
