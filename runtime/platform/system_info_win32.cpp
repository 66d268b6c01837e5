// The machine's facts on Windows, from the services the system offers for them: the power status,
// the serial number of volume C:, the user's (else the system's) language identifier, the shell's
// special folders, and the C library's calendar.
#include <shlobj.h>

#include <ctime>
#include <string>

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

bool CalendarTime(bool utc, std::tm* parts) {
  const std::time_t now = std::time(nullptr);
  return (utc ? gmtime_s(parts, &now) : localtime_s(parts, &now)) == 0;
}

}  // namespace kvn::platform
