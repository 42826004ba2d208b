// A bare Qt 6 program: one empty main window of 693 x 398 pixels, shown,
// quitting as soon as its event loop is idle (see idle_mark.h). With --text
// the window shows one line of text in the plot's font (DejaVu Sans, 11
// pixels, not antialiased), so that the start-up of the font system can be
// told apart from the rest.
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QMainWindow>
#include <cstring>

#include "idle_mark.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  kalvaro::bench::QuitWhenIdle();
  QMainWindow window;
  window.resize(693, 398);
  if (argc > 1 && std::strcmp(argv[1], "--text") == 0) {
    auto* label = new QLabel("Kalvaro V0.2");
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    font.setStyleStrategy(QFont::NoAntialias);
    label->setFont(font);
    window.setCentralWidget(label);
  }
  window.show();
  return application.exec();
}
