// The settings file's text: reading the port settings out of INI text and
// writing them into it, as pure functions (no file access) so that any text,
// however malformed, can be fed to them.
#pragma once

#include <string>
#include <string_view>

#include "scope/port_settings.h"

namespace kalvaro {

// The section that holds the port settings; section and key names match
// regardless of ASCII letter case.
inline constexpr std::string_view SettingsSection = "ComPort1";

// Replaces settings from the keys of the first "ComPort1" section of `text`.
// A missing section or key, and a value that matches none of its setting's
// texts, leave that setting as it was. "CustomBaudRate" is read only when
// "BaudRate" (after reading it) says "Custom", and only a positive decimal
// integer is taken.
void LoadPortSettingsFromText(std::string_view text, PortSettings& settings);

// `text` with the keys of "ComPort1" set to `settings`, written in the order
// Port, BaudRate, CustomBaudRate (only while BaudRate is brCustom), StopBits,
// DataBits, Parity, FlowControl. A key already present is rewritten in its
// line; a new key goes after the last line of the section; a missing section
// is appended at the end. Every other line stays as it was, where it was.
std::string StorePortSettingsToText(std::string_view text, const PortSettings& settings);

// The value of `key` in the first `section` of `text`, trimmed of blanks.
bool FindIniValue(std::string_view text, std::string_view section, std::string_view key,
                  std::string_view& value);
// `text` with `key` of the first `section` set to `value` (see above).
std::string SetIniValue(std::string_view text, std::string_view section, std::string_view key,
                        std::string_view value);

}  // namespace kalvaro
