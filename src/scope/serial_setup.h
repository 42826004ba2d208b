// The program's own serial steps: the start-up (load the settings, first-run
// setup, open the port), the "Port" menu item, and the shut-down. The window
// calls them from FormCreate, the menu and FormDestroy; every error comes out
// as EComPort with its message for the error box.
#pragma once

#include <QString>
#include <functional>

#include "scope/port_settings.h"
#include "scope/serial_link.h"

namespace kalvaro {

// Shows the setup dialog for `settings`; applies the choices to them and
// returns true on OK, leaves them and returns false otherwise.
using ShowSetupDialog = std::function<bool(PortSettings& settings)>;

// Marks "no settings stored yet" with 110 baud, loads the file, and on a first
// run (still 110 baud afterwards) switches to 115200 baud and runs Port1Click;
// then opens the port. An error ends the start-up where it occurs, so a failed
// load or store leaves the port closed.
void SerialStartup(PortSettings& settings, const QString& path, ComPort& port,
                   const ShowSetupDialog& showSetup);

// Shows the setup dialog; after OK an open port takes the new settings at once
// (re-opened under a new name). Then the settings are stored, after OK and
// Cancel alike; not when the port refused them.
void Port1Click(PortSettings& settings, const QString& path, ComPort& port,
                const ShowSetupDialog& showSetup);

void SerialShutdown(ComPort& port);

}  // namespace kalvaro
