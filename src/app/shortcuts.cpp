#include "app/shortcuts.h"

#include <QAction>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <tuple>
#include <utility>

#include "app/analysis_menu.h"
#include "app/marker_tools.h"
#include "app/main_widgets.h"
#include "app/plot_hand.h"
#include "app/time_view_dock.h"

namespace kalvaro {

WindowKeys::WindowKeys(QWidget& window, MainWidgets& widgets, std::function<bool(int)> move,
                       std::function<bool(bool)> moveToEnd)
    : QObject(&window), move_(std::move(move)), moveToEnd_(std::move(moveToEnd)) {
  // The platform's standard key, or where it has none the usual one.
  const std::tuple<QAction*, QKeySequence::StandardKey, QKeyCombination> items[] = {
      {widgets.Load1, QKeySequence::Open, Qt::CTRL | Qt::Key_O},
      {widgets.Save1, QKeySequence::Save, Qt::CTRL | Qt::Key_S},
      {widgets.Print1, QKeySequence::Print, Qt::CTRL | Qt::Key_P},
      {widgets.End1, QKeySequence::Quit, Qt::CTRL | Qt::Key_Q},
      {widgets.Analysis1->ExportSpectrum1, QKeySequence::SaveAs,
       Qt::CTRL | Qt::SHIFT | Qt::Key_S}};
  for (const auto& [action, standard, usual] : items) {
    const QList<QKeySequence> keys = QKeySequence::keyBindings(standard);
    action->setShortcuts(keys.isEmpty() ? QList<QKeySequence>{QKeySequence(usual)} : keys);
  }

  // The peak search: Ctrl+Up puts the marker on the highest peak shown,
  // Ctrl+Left and Ctrl+Right on the next peak beside it.
  widgets.Markers1->MarkerToPeak1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Up));
  widgets.Markers1->NextPeakLeft1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Left));
  widgets.Markers1->NextPeakRight1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Right));
  // The waterfall shown or hidden (Escape returns from a past record in it).
  widgets.Waterfall1->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W));

  // The copies: the tables as text, the plot as a picture. A text field with
  // the focus takes Ctrl+C itself (its shortcut override comes first).
  widgets.Hand1->CopyTables1->setShortcut(QKeySequence(QKeySequence::Copy));
  widgets.Hand1->CopyPlot1->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
  // The time view shown or hidden.
  widgets.TimeView1->Toggle1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));

  // A click on a disabled button does nothing: the keys wait as the buttons do.
  Start = new QShortcut(QKeySequence(Qt::Key_F5), &window);
  connect(Start, &QShortcut::activated, widgets.FFTButton, &QPushButton::click);
  Run = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), &window);
  connect(Run, &QShortcut::activated, widgets.RunButton, &QPushButton::click);

  widgets.ScrollBox1->installEventFilter(this);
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
      return move_(-step);
    case Qt::Key_Right:
      return move_(step);
    case Qt::Key_Home:
      return moveToEnd_(false);
    case Qt::Key_End:
      return moveToEnd_(true);
    default:
      return false;
  }
}

}  // namespace kalvaro
