// Facts about the machine that the platform information of the scripts reports: the battery, the
// system volume's serial number, the user interface language, the user's folders and the clock's
// date and time. system_info_posix.cpp and system_info_win32.cpp read them from each system's own
// sources; system_info.cpp holds the readers of the Linux sources, open for tests on any system.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace kvn::platform {

// The system's name for the scripts: "LINUX", "WIN32".
const char* SystemName();
// The battery's charge in percent, 0 to 100; 100 when the system reports no battery.
int32_t BatteryPercent();
// The serial number of the system volume (on Linux: one made from the machine id); false when it
// cannot be read.
bool VolumeSerial(uint32_t* serial);

// The language of the user interface: a Windows language identifier where the system has one, else
// 0 and the locale name that decides the messages' language (such as "de_AT.UTF-8").
struct UserLanguage {
  uint16_t languageId = 0;
  std::string localeName;
};
UserLanguage UserInterfaceLanguage();

// The user's documents folder and local (not roaming) application data folder, "/" between folders;
// "" when the system gives none.
std::string DocumentsFolder();
std::string LocalAppDataFolder();

// An application's folder for its own files and the one for its settings, "/" between folders and
// none at the end; neither is made. The name goes in lower case into the XDG folders, as given into
// Windows' roaming application data. On Linux: $XDG_DATA_HOME/name and $XDG_CONFIG_HOME/name, an
// unset, empty or relative variable standing for ~/.local/share and ~/.config (only an absolute HOME
// counts). On Windows: %APPDATA%\Name for both, where an absolute XDG_CONFIG_HOME still chooses the
// settings folder (and ~/.config follows when APPDATA is empty). Without any of these the files go
// to the temporary folder's name, and there is no settings folder ("").
std::string UserDataFolder(const std::string& appName);
std::string UserConfigFolder(const std::string& appName);

// The date and time now, local or UTC; false when the system cannot say.
bool CalendarTime(bool utc, std::tm* parts);

// ---- Readers of the Linux sources --------------------------------------------------------------------

// The serial made from a machine-id file: its four 32-bit words combined; false when the file holds
// no valid id (32 hexadecimal digits).
bool MachineIdSerial(const std::string& machineIdPath, uint32_t* serial);
// The first battery's charge (in name order) of a power-supply folder, 0 to 100; 100 without one.
int32_t PowerSupplyBatteryPercent(const std::string& powerSupplyFolder);

}  // namespace kvn::platform
