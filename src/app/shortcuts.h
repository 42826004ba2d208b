// The window's keys: the standard keys of "Load", "Save", "Print", "End" and
// "Export spectrum..." (shown beside the items in the menus), F5 for "Start",
// Ctrl+R for "Run" and "Stop" (Escape cancels, see MeasurementControl), and,
// while the plot has the keyboard focus (it takes it with a click), the arrow
// keys that move the active marker by one bin, with Shift by ten, and Home and
// End that put it on the first and the last bin of the span. Elsewhere the
// arrow keys keep their own work (the track bar, the mode group). Ctrl+Up,
// Ctrl+Left and Ctrl+Right: "Marker to peak", "Next peak left" and "Next peak
// right", wherever the focus is. Ctrl+C "Copy tables" (the platform's copy
// key; a text field with the focus keeps it) and Ctrl+Shift+C "Copy plot".
// Ctrl+T shows or hides the time view.
// Ctrl+Shift+W shows or hides the waterfall;
// while it shows a past record, Escape returns to the live one, and with the
// waterfall's keyboard focus Up and Down step to the newer or older line.
#pragma once

#include <QObject>
#include <functional>

class QShortcut;
class QWidget;

namespace kalvaro {

class MainWidgets;

class WindowKeys : public QObject {
  Q_OBJECT
 public:
  // `move` moves the active marker by a number of bins, `moveToEnd` puts it
  // on the span's first (false) or last bin (true); both false while no
  // marker is set.
  WindowKeys(QWidget& window, MainWidgets& widgets, std::function<bool(int)> move,
             std::function<bool(bool)> moveToEnd);

  QShortcut* Start = nullptr;
  QShortcut* Run = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::function<bool(int)> move_;
  std::function<bool(bool)> moveToEnd_;
};

}  // namespace kalvaro
