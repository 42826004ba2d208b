// Ends the program in order on SIGTERM, SIGINT or SIGHUP (a logout, kill, or
// Ctrl-C in the terminal): the event loops end, the window is destroyed and
// the serial port is closed, as when the user presses "Ende".
#pragma once

namespace kalvaro {

// Installs the handlers; call once, after the QApplication exists.
void InstallTerminationHandlers();

// True once one of the signals has arrived.
bool TerminationRequested();

}  // namespace kalvaro
