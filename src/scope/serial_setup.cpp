#include "scope/serial_setup.h"

#include "scope/settings_file.h"

namespace kalvaro {

void SerialStartup(PortSettings& settings, const QString& path, ComPort& port,
                   const ShowSetupDialog& showSetup) {
  settings.BaudRate = TBaudRate::br110;
  LoadPortSettings(path, settings);
  if (settings.BaudRate == TBaudRate::br110) {
    settings.BaudRate = TBaudRate::br115200;
    Port1Click(settings, path, port, showSetup);
  }
  port.OpenPort(settings);
}

void Port1Click(PortSettings& settings, const QString& path, ComPort& port,
                const ShowSetupDialog& showSetup) {
  if (showSetup(settings)) port.ApplySettings(settings);
  StorePortSettings(path, settings);
}

void SerialShutdown(ComPort& port) {
  port.ClosePort();
}

}  // namespace kalvaro
