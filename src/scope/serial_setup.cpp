/*
 * Moves the port settings between the file, the dialog and the port, and stops at the first step
 * that throws. On a first run the start-up goes through the dialog step while the port is still
 * closed, so the settings are stored before the port opens.
 */
#include "scope/serial_setup.h"

#include "scope/com_port_error.h"
#include "scope/settings_file.h"

namespace kalvaro {

void SerialStartup(PortSettings& settings, const QString& path, ComPort& port,
                   const ShowSetupDialog& showSetup) {
  settings.BaudRate = TBaudRate::br110;
  try {
    LoadPortSettings(path, settings);
  } catch (const EComPort& error) {
    // The 110-baud marker must not reach the line: no oscilloscope answers there.
    settings = PortSettings{};
    throw EComPort(error.what() + std::string(DefaultsInUseText), error.Code());
  }
  if (settings.BaudRate == TBaudRate::br110) {
    settings.BaudRate = TBaudRate::br115200;
    if (Port1Click(settings, path, port, showSetup) == SetupAnswer::Abandoned) return;
  }
  port.OpenPort(settings);
}

SetupAnswer Port1Click(PortSettings& settings, const QString& path, ComPort& port,
                       const ShowSetupDialog& showSetup) {
  // The dialog edits a copy, so `settings` changes only once the port has accepted the choices.
  PortSettings chosen = settings;
  const SetupAnswer answer = showSetup(chosen);
  if (answer == SetupAnswer::Abandoned) return answer;
  if (answer == SetupAnswer::Ok) {
    port.ApplySettings(chosen);  // a refusal leaves `settings` as they were
    settings = chosen;
  }
  // Cancel on a first run stores the 115200 set by SerialStartup.
  StorePortSettings(path, settings);
  return answer;
}

void SerialShutdown(ComPort& port) {
  port.ClosePort();
}

}  // namespace kalvaro
