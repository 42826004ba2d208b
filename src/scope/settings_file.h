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
// (a folder, a pipe, no read right, a zero byte in it) changes nothing and
// raises EComPort "Failed to load settings: <path>: <why>".
void LoadPortSettings(const QString& path, PortSettings& settings);

// Writes the settings into the file, keeping every other key and section. The
// folder is created when missing. The file is saved as SaveFile saves
// (files/save_file.h): replaced in one step where it stays the same file, so a
// crash or a full disk leaves the old or the new file, else written in place.
// An old file that cannot be read is left alone. On failure EComPort "Failed
// to store settings: <path>: <why>" is raised. A symbolic link is followed.
void StorePortSettings(const QString& path, const PortSettings& settings);

}  // namespace kalvaro
