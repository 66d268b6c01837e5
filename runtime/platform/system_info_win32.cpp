// The machine's facts on Windows, from the services the system offers for them: the power status,
// the serial number of volume C:, the user's (else the system's) language identifier, the shell's
// special folders, the environment's folders for an application's files, and the C library's
// calendar.
#include <shlobj.h>

#include <algorithm>
#include <ctime>
#include <string>

#include "runtime/platform/os_process.h"
#include "runtime/platform/os_system_info.h"
#include "runtime/platform/text_win32.h"

namespace kvn::platform {
namespace {

// A special folder of the shell, "/" between folders; "" when the system has none.
std::string ShellFolder(int folder) {
  wchar_t path[MAX_PATH];
  if (SHGetFolderPathW(nullptr, folder, nullptr, SHGFP_TYPE_CURRENT, path) != S_OK) return {};
  return Utf8Path(path);
}

// A folder the environment names, "/" between folders; "" when unset.
std::string FolderVariable(const char* name) {
  std::string folder = EnvironmentValue(name);
  std::replace(folder.begin(), folder.end(), '\\', '/');
  return folder;
}

// "/x" (a network share's "//host/x" among them) or "C:/x".
bool IsAbsolute(const std::string& folder) {
  const bool drive = folder.size() >= 3 &&
                     ((folder[0] >= 'A' && folder[0] <= 'Z') || (folder[0] >= 'a' && folder[0] <= 'z')) &&
                     folder[1] == ':' && folder[2] == '/';
  return (!folder.empty() && folder[0] == '/') || drive;
}

// The application's folder in a base folder; in lower case where the XDG folders' custom holds.
std::string AppFolder(const std::string& base, const std::string& appName, bool lowerCase) {
  std::string folder = base.back() == '/' ? base : base + "/";
  for (const char c : appName) folder += lowerCase && c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  return folder;
}

}  // namespace

const char* SystemName() { return "WIN32"; }

int32_t BatteryPercent() {
  constexpr BYTE kNoBattery = 128;
  constexpr BYTE kUnknown = 255;
  SYSTEM_POWER_STATUS status;
  if (!GetSystemPowerStatus(&status) || (status.BatteryFlag & kNoBattery) || status.BatteryLifePercent == kUnknown) {
    return 100;
  }
  return status.BatteryLifePercent > 100 ? 100 : status.BatteryLifePercent;
}

bool VolumeSerial(uint32_t* serial) {
  DWORD number = 0;
  if (!GetVolumeInformationW(L"C:\\", nullptr, 0, &number, nullptr, nullptr, nullptr, 0)) return false;
  *serial = number;
  return true;
}

UserLanguage UserInterfaceLanguage() {
  UserLanguage language;
  language.languageId = GetUserDefaultLangID();
  if (language.languageId == 0) language.languageId = GetSystemDefaultLangID();
  return language;
}

std::string DocumentsFolder() { return ShellFolder(CSIDL_PERSONAL); }

std::string LocalAppDataFolder() { return ShellFolder(CSIDL_LOCAL_APPDATA); }

// The roaming application data as the environment names it, so that a player's folder follows
// wherever APPDATA points.
std::string UserDataFolder(const std::string& appName) {
  const std::string appData = FolderVariable("APPDATA");
  return AppFolder(appData.empty() ? TempFolder() : appData, appName, false);
}

// A player who keeps settings the XDG way points XDG_CONFIG_HOME at them on Windows too.
std::string UserConfigFolder(const std::string& appName) {
  const std::string config = FolderVariable("XDG_CONFIG_HOME");
  if (IsAbsolute(config)) return AppFolder(config, appName, true);
  const std::string appData = FolderVariable("APPDATA");
  if (!appData.empty()) return AppFolder(appData, appName, false);
  const std::string home = FolderVariable("HOME");
  return IsAbsolute(home) ? AppFolder(home + "/.config", appName, true) : std::string();
}

bool CalendarTime(bool utc, std::tm* parts) {
  const std::time_t now = std::time(nullptr);
  return (utc ? gmtime_s(parts, &now) : localtime_s(parts, &now)) == 0;
}

}  // namespace kvn::platform
