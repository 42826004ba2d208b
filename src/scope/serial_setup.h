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

// How the setup dialog ended.
enum class SetupAnswer {
  Cancel,     // or closed: nothing changes
  Ok,         // the choices are applied
  Abandoned,  // the program is ending (a termination signal): nothing is stored
};

// Shows the setup dialog for `settings`; applies the choices to them on OK
// only.
using ShowSetupDialog = std::function<SetupAnswer(PortSettings& settings)>;

// The settings of a first run, used for the run when the settings file cannot
// be read.
inline constexpr const char* DefaultsInUseText =
    "; this run uses 115200 baud, 8 data bits, 2 stop bits, no parity and hardware flow "
    "control, and the file is left as it is";

// Marks "no settings stored yet" with 110 baud, loads the file, and on a first
// run (still 110 baud afterwards) switches to 115200 baud and runs Port1Click;
// then opens the port. An error ends the start-up where it occurs, so a failed
// load or store leaves the port closed. A file that cannot be read leaves the
// first-run settings in force for this run (the message says so) and the
// file untouched; an abandoned first-run dialog stores nothing and opens nothing.
void SerialStartup(PortSettings& settings, const QString& path, ComPort& port,
                   const ShowSetupDialog& showSetup);

// Shows the setup dialog; after OK an open port takes the new settings at once
// (re-opened under a new name). Then the settings are stored, after OK and
// Cancel alike. Settings the port refuses are neither kept nor stored: the
// last settings that worked stay, in memory and in the file. After an
// abandoned dialog nothing changes. Returns how the dialog ended.
SetupAnswer Port1Click(PortSettings& settings, const QString& path, ComPort& port,
                       const ShowSetupDialog& showSetup);

void SerialShutdown(ComPort& port);

}  // namespace kalvaro
