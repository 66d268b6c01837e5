// The player's settings file, zorvik.ini: where it lies on each system and the one rule by which the
// game reads it. The game only reads it, never writes it.
//
// A missing file is no settings file and says nothing. Otherwise the path (links followed) must be
// a regular file of at most kSettingsFileMaxBytes that can be read: a larger one is refused, and
// anything else (a folder, a device, a FIFO, a file that cannot be opened) is passed over with a
// note. The text: an optional UTF-8 byte-order mark, then lines ended by LF or CR LF, each read
// whole, whatever its length; blank lines and lines starting with ';' or '#' are comments; [NAME]
// opens a section; KEY = VALUE sets a key (blanks and tabs around both dropped, the key in any
// letter case). The game knows one key, hiscore, before any section (or in the section []); an empty
// value leaves it unset, and the last one given counts. A hiscore inside another section, an unknown
// key and a line of none of these forms are passed over with a note naming the line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zorvik {

inline constexpr int64_t kSettingsFileMaxBytes = 64 * 1024;

// zorvik.ini in the player's settings folder for Zorvik (kvn::UserConfigFolder):
// $XDG_CONFIG_HOME/zorvik/zorvik.ini, with ~/.config for an unset or relative XDG_CONFIG_HOME; on
// Windows %APPDATA%/Zorvik/zorvik.ini when XDG_CONFIG_HOME is not an absolute path. Empty when the
// player has no settings folder.
std::string SettingsFilePath();

// Where the settings file lies on this system, as --help and the README say it.
std::string SettingsFilePlace();

struct SettingsFileContent {
  bool refused = false;            // larger than kSettingsFileMaxBytes
  std::string error;               // one line, when refused
  std::string hiscore;             // the value of hiscore; "" when not given
  std::vector<std::string> notes;  // one line each: what was not read, and why
};

SettingsFileContent ReadSettingsFile(const std::string& path);

}  // namespace zorvik
