// The machine's facts on Linux: the machine id for the volume serial, /sys/class/power_supply for
// the battery, the locale variables for the language, the XDG rules for the folders.
#include <time.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "runtime/platform/os_system_info.h"

namespace kvn::platform {
namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

}  // namespace

const char* SystemName() { return "LINUX"; }

int32_t BatteryPercent() { return PowerSupplyBatteryPercent("/sys/class/power_supply"); }

bool VolumeSerial(uint32_t* serial) { return MachineIdSerial("/etc/machine-id", serial); }

// The locale that decides the messages' language, as the C library chooses it.
UserLanguage UserInterfaceLanguage() {
  UserLanguage language;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    language.localeName = Environment(name);
    if (!language.localeName.empty()) break;
  }
  return language;
}

// The documents folder from the user's XDG folder list, else the home folder (the XDG rule).
std::string DocumentsFolder() {
  const std::string home = Environment("HOME");
  std::string config = Environment("XDG_CONFIG_HOME");
  if (config.empty() || config[0] != '/') config = home.empty() ? std::string() : home + "/.config";
  if (!config.empty()) {
    std::ifstream in(config + "/user-dirs.dirs");
    const std::string prefix = "XDG_DOCUMENTS_DIR=\"";
    for (std::string line; std::getline(in, line);) {
      if (line.rfind(prefix, 0) != 0 || line.size() < prefix.size() + 1 || line.back() != '"') continue;
      std::string folder = line.substr(prefix.size(), line.size() - prefix.size() - 1);
      if (folder.rfind("$HOME", 0) == 0 && !home.empty()) folder = home + folder.substr(5);
      if (!folder.empty() && folder[0] == '/') return folder;
    }
  }
  return home;
}

std::string LocalAppDataFolder() {
  const std::string data = Environment("XDG_DATA_HOME");
  if (!data.empty() && data[0] == '/') return data;
  const std::string home = Environment("HOME");
  return home.empty() ? std::string() : home + "/.local/share";
}

bool CalendarTime(bool utc, std::tm* parts) {
  const time_t now = time(nullptr);
  return (utc ? gmtime_r(&now, parts) : localtime_r(&now, parts)) != nullptr;
}

}  // namespace kvn::platform
