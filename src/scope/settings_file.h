// The settings file "morvane.ini": where it lives, loading the port settings
// from it and storing them into it without ever leaving it half-written.
#pragma once

#include <QString>
#include <string_view>

#include "scope/port_settings.h"

namespace kalvaro {

inline constexpr std::string_view SettingsFileName = "morvane.ini";

// The one place shared by all runs: <per-user configuration folder>/kalvaro/
// morvane.ini, i.e. $XDG_CONFIG_HOME/kalvaro/morvane.ini or
// ~/.config/kalvaro/morvane.ini.
QString SettingsFilePath();

// Replaces settings from the file (see LoadPortSettingsFromText). A missing
// file is no error and changes nothing; a file that exists but cannot be read
// raises EComPort "Failed to load settings".
void LoadPortSettings(const QString& path, PortSettings& settings);

// Writes the settings into the file, keeping every other key and section. The
// folder is created when missing. The new text goes to a temporary file beside
// the old one, reaches the disk, and then replaces it in one step, so a crash
// or a full disk leaves either the old or the new file, never a truncated one.
// On failure the old file stays as it was and EComPort "Failed to store
// settings" is raised. A symbolic link at the path is followed, not replaced.
void StorePortSettings(const QString& path, const PortSettings& settings);

}  // namespace kalvaro
