// How a port name from the settings or the setup dialog becomes a device.
//
//   "COM<n>" (any letter case, n = 1, 2, ...)  ->  /dev/ttyS<n-1>
//                                                 (COM1 is the first serial port, ttyS0)
//   an absolute path ("/dev/pts/3")            ->  itself (pseudo-terminals, symlinks)
//   any other name ("ttyUSB0", "ttyACM1")      ->  /dev/<name>, as the system reports it
//
// So the default "COM1" and settings files from older installations keep
// working, and a USB adapter is chosen by its system name in the dialog.
#pragma once

#include <string>
#include <string_view>

namespace kalvaro {

std::string DevicePath(std::string_view portName);

}  // namespace kalvaro
