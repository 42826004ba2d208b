// The port setup dialog ("Setup"): six read-only lists for the user settings,
// applied only on "OK".
#pragma once

#include <QDialog>
#include <QStringList>

#include "scope/port_settings.h"

class QComboBox;
class QGridLayout;

namespace kalvaro {

class TComSetupFrm : public QDialog {
  Q_OBJECT

 public:
  // systemPorts: the port names the system reports ("ttyS0", "ttyUSB0", ...).
  // The port list selects the entry that names the same device as the current
  // port (so "COM1" selects "ttyS0"); a current port that no entry names
  // ("/dev/pts/3", "COM7" while unplugged) is added as an extra entry, selected,
  // so that it can be kept or changed.
  TComSetupFrm(const PortSettings& current, const QStringList& systemPorts,
               QWidget* parent = nullptr);

  // What "OK" does: each list gives the value of its selected entry. A port
  // list without a selection, or with the entry of the current port's device,
  // keeps the port as it is named; "Custom" flow control keeps the four flow fields.
  void ApplyTo(PortSettings& settings) const;

 private:
  QComboBox* AddList(const char* name, const QString& label, int row);

  QComboBox* port_ = nullptr;
  QComboBox* baudRate_ = nullptr;
  QComboBox* dataBits_ = nullptr;
  QComboBox* stopBits_ = nullptr;
  QComboBox* parity_ = nullptr;
  QComboBox* flowControl_ = nullptr;
  QGridLayout* grid_ = nullptr;
};

// The serial ports the system reports, by name, in natural order (ttyS2 before ttyS10).
QStringList SystemPortNames();

// Shows the dialog modally; on OK applies the choices to settings and returns
// true. Suits ShowSetupDialog.
bool ShowPortSetup(PortSettings& settings, QWidget* parent = nullptr);
bool ShowPortSetup(PortSettings& settings, const QStringList& systemPorts, QWidget* parent);

}  // namespace kalvaro
