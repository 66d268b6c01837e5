// The machine's facts on Linux: the machine id for the volume serial, /sys/class/power_supply for
// the battery, the locale variables for the language, the XDG rules for the folders.
#include <time.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "runtime/platform/os_process.h"
#include "runtime/platform/os_system_info.h"

namespace kvn::platform {
namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

// A base folder of the XDG rules: the variable's value when it is an absolute path (a relative one is
// ignored), else the folder under the home folder, which must be absolute too; "" without either.
std::string XdgFolder(const char* variable, const char* underHome) {
  std::string folder = Environment(variable);
  if (folder.empty() || folder[0] != '/') {
    const std::string home = Environment("HOME");
    if (home.empty() || home[0] != '/') return {};
    folder = home + "/" + underHome;
  }
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

// The application's folder in a base folder: its name in lower case, as the names of the XDG folders
// are.
std::string AppFolder(const std::string& base, const std::string& appName) {
  std::string folder = base.back() == '/' ? base : base + "/";
  for (const char c : appName) folder += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return folder;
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
  const std::string config = XdgFolder("XDG_CONFIG_HOME", ".config");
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

std::string LocalAppDataFolder() { return XdgFolder("XDG_DATA_HOME", ".local/share"); }

std::string UserDataFolder(const std::string& appName) {
  const std::string data = XdgFolder("XDG_DATA_HOME", ".local/share");
  return AppFolder(data.empty() ? TempFolder() : data, appName);
}

std::string UserConfigFolder(const std::string& appName) {
  const std::string config = XdgFolder("XDG_CONFIG_HOME", ".config");
  return config.empty() ? std::string() : AppFolder(config, appName);
}

bool CalendarTime(bool utc, std::tm* parts) {
  const time_t now = time(nullptr);
  return (utc ? gmtime_r(&now, parts) : localtime_r(&now, parts)) != nullptr;
}

}  // namespace kvn::platform
