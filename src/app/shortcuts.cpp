#include "app/shortcuts.h"

#include <QAction>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <tuple>

#include "app/analysis_menu.h"
#include "app/marker_tools.h"
#include "app/plot_hand.h"
#include "app/sa.h"
#include "app/time_view_dock.h"

namespace kalvaro {

WindowKeys::WindowKeys(TSpec& window) : QObject(&window), window_(window) {
  // The platform's standard key, or where it has none the usual one.
  const std::tuple<QAction*, QKeySequence::StandardKey, QKeyCombination> items[] = {
      {window.Load1, QKeySequence::Open, Qt::CTRL | Qt::Key_O},
      {window.Save1, QKeySequence::Save, Qt::CTRL | Qt::Key_S},
      {window.Print1, QKeySequence::Print, Qt::CTRL | Qt::Key_P},
      {window.End1, QKeySequence::Quit, Qt::CTRL | Qt::Key_Q},
      {window.Analysis1->ExportSpectrum1, QKeySequence::SaveAs,
       Qt::CTRL | Qt::SHIFT | Qt::Key_S}};
  for (const auto& [action, standard, usual] : items) {
    const QList<QKeySequence> keys = QKeySequence::keyBindings(standard);
    action->setShortcuts(keys.isEmpty() ? QList<QKeySequence>{QKeySequence(usual)} : keys);
  }

  // The peak search: Ctrl+Up puts the marker on the highest peak shown,
  // Ctrl+Left and Ctrl+Right on the next peak beside it.
  window.Markers1->MarkerToPeak1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Up));
  window.Markers1->NextPeakLeft1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Left));
  window.Markers1->NextPeakRight1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Right));
  // The waterfall shown or hidden (Escape returns from a past record in it).
  window.Waterfall1->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W));

  // The copies: the tables as text, the plot as a picture. A text field with
  // the focus takes Ctrl+C itself (its shortcut override comes first).
  window.Hand1->CopyTables1->setShortcut(QKeySequence(QKeySequence::Copy));
  window.Hand1->CopyPlot1->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
  // The time view shown or hidden.
  window.TimeView1->Toggle1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));

  // A click on a disabled button does nothing: the keys wait as the buttons do.
  Start = new QShortcut(QKeySequence(Qt::Key_F5), &window);
  connect(Start, &QShortcut::activated, window.FFTButton, &QPushButton::click);
  Run = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), &window);
  connect(Run, &QShortcut::activated, window.RunButton, &QPushButton::click);

  window.ScrollBox1->installEventFilter(this);
}

bool WindowKeys::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
  const auto* key = static_cast<QKeyEvent*>(event);
  const Qt::KeyboardModifiers modifiers =
      key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
  if (modifiers != Qt::NoModifier) return false;
  const int step = (key->modifiers() & Qt::ShiftModifier) ? 10 : 1;
  switch (key->key()) {
    case Qt::Key_Left:
      return window_.MoveActiveMarker(-step);
    case Qt::Key_Right:
      return window_.MoveActiveMarker(step);
    case Qt::Key_Home:
      return window_.MoveActiveMarkerToEnd(false);
    case Qt::Key_End:
      return window_.MoveActiveMarkerToEnd(true);
    default:
      return false;
  }
}

}  // namespace kalvaro
