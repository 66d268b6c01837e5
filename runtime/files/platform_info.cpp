// PlatformQuery's keys over Linux sources, the build constants, and the environment operations.
#include "runtime/files/platform_info.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <vector>

#include "runtime/files/cipher.h"
#include "runtime/files/language_table.h"
#include "runtime/platform/platform.h"

extern char** environ;

namespace kvn {
namespace {

// ---- Build constants -------------------------------------------------------------------------------

constexpr char kVersion[] = "000.001";
constexpr char kCompiled[] = __DATE__ "-" __TIME__;  // "Mmm dd yyyy-hh:mm:ss"

// The host identifier: 8 upper-case hex digits of a hash of the build's date, time and compiler,
// fixed when this file is compiled.
constexpr uint32_t BuildHash() {
  constexpr char kBuildText[] = __DATE__ " " __TIME__ " " KVN_BUILD_COMPILER;
  uint32_t hash = 2166136261u;
  for (char c : kBuildText) hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
  return hash;
}

std::string HostId() {
  char text[9];
  std::snprintf(text, sizeof text, "%08X", BuildHash());
  return text;
}

constexpr uint32_t kMissingSerial = 0xFA17ED;
constexpr uint32_t kSerialMask = 0x6B1F0C5D;

// ---- Helpers -----------------------------------------------------------------------------------

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

std::string FirstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

std::string FormatTime(const std::tm& time) {
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", time.tm_year + 1900, time.tm_mon + 1, time.tm_mday,
                time.tm_hour, time.tm_min, time.tm_sec);
  return text;
}

std::string TimeText(bool utc) {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  if (utc) {
    gmtime_r(&now, &parts);
  } else {
    localtime_r(&now, &parts);
  }
  return FormatTime(parts);
}

// The locale that decides the messages' language, as the C library chooses it.
std::string MessagesLocale() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    std::string value = Environment(name);
    if (!value.empty()) return value;
  }
  return {};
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

// Creates the folder and the ones above it; true when it exists afterwards.
bool MakeFolders(const std::string& folder) {
  for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  struct stat info;
  return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The user's local application data folder with "/Kelvane", created when missing.
std::string AppDataFolder() {
  std::string data = Environment("XDG_DATA_HOME");
  if (data.empty() || data[0] != '/') {
    const std::string home = Environment("HOME");
    if (home.empty()) return {};
    data = home + "/.local/share";
  }
  const std::string folder = data + "/Kelvane";
  return MakeFolders(folder) ? folder : std::string();
}

std::string MachineId() {
  const uint32_t serial = MachineSerial("/etc/machine-id") ^ kSerialMask;
  const uint8_t bytes[4] = {static_cast<uint8_t>(serial), static_cast<uint8_t>(serial >> 8),
                            static_cast<uint8_t>(serial >> 16), static_cast<uint8_t>(serial >> 24)};
  return HexEncode(bytes, 4, 1).c_str();
}

std::string OrNoData(const std::string& text) { return text.empty() ? "NO_DATA" : text; }

std::string Query(const std::string& original) {
  std::string key = original;
  for (char& c : key) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  if (key.empty()) return "LINUX";
  if (key == "DEVICE") return "DESKTOP";
  if (key.rfind("GLEXT:", 0) == 0) return platform::GLProvides(original.c_str() + 6) ? "1" : "0";
  if (key == "ID") return MachineId();
  if (key == "TIME") return TimeText(false);
  if (key == "UTCTIME") return TimeText(true);
  if (key == "BATTERY") return std::to_string(BatteryPercent("/sys/class/power_supply"));
  if (key == "COMPILED") return kCompiled;
  if (key == "HOSTID") return HostId();
  if (key == "VERSION") return kVersion;
  if (key == "LOCALE") return LanguageCode(LanguageIdFromLocale(MessagesLocale()));
  if (key == "DOCUMENTS") return OrNoData(DocumentsFolder());
  if (key == "APPDATA") return OrNoData(AppDataFolder());
  if (key == "TEMP") return platform::TempFolder();
  return "NO_DATA";
}

}  // namespace

uint32_t MachineSerial(const std::string& machineIdPath) {
  const std::string id = FirstLine(machineIdPath);
  if (id.size() != 32 || id.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return kMissingSerial;
  uint32_t serial = 0;
  for (size_t word = 0; word < 4; ++word) {
    serial ^= static_cast<uint32_t>(std::strtoul(id.substr(word * 8, 8).c_str(), nullptr, 16));
  }
  return serial;
}

int32_t BatteryPercent(const std::string& powerSupplyFolder) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(powerSupplyFolder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
  }
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const std::string folder = powerSupplyFolder + "/" + name;
    if (FirstLine(folder + "/type") != "Battery") continue;
    const std::string capacity = FirstLine(folder + "/capacity");
    char* end = nullptr;
    const long percent = std::strtol(capacity.c_str(), &end, 10);
    if (capacity.empty() || end == capacity.c_str()) continue;
    return static_cast<int32_t>(std::clamp(percent, 0L, 100L));
  }
  return 100;
}

uint16_t LanguageIdFromLocale(std::string_view locale) {
  constexpr uint16_t kUsEnglish = 0x409;
  if (locale.empty() || locale == "C" || locale == "POSIX" || locale.rfind("C.", 0) == 0) return kUsEnglish;
  // language[_territory][.codeset][@modifier]
  std::string_view modifier;
  if (const size_t at = locale.find('@'); at != std::string_view::npos) {
    modifier = locale.substr(at + 1);
    locale = locale.substr(0, at);
  }
  locale = locale.substr(0, locale.find('.'));
  std::string_view territory;
  if (const size_t underscore = locale.find('_'); underscore != std::string_view::npos) {
    territory = locale.substr(underscore + 1);
    locale = locale.substr(0, underscore);
  }
  uint16_t best = 0;
  int bestScore = -1;
  for (size_t i = 0; i < kLocaleLanguageCount; ++i) {
    const LocaleLanguageRow& row = kLocaleLanguages[i];
    if (locale != row.language) continue;
    const bool rowTerritory = row.territory[0] != 0;
    const bool rowModifier = row.modifier[0] != 0;
    if ((rowTerritory && territory != row.territory) || (rowModifier && modifier != row.modifier)) continue;
    const int score = (rowModifier ? 2 : 0) + (rowTerritory ? 1 : 0);
    if (score > bestScore) {
      best = row.languageId;
      bestScore = score;
    }
  }
  return best;
}

const char* LanguageCode(uint16_t languageId) {
  for (size_t i = 0; i < kLanguageCodeCount; ++i) {
    for (uint16_t id : kLanguageCodes[i].languageIds) {
      if (id == 0) break;
      if (id == languageId) return kLanguageCodes[i].code;
    }
  }
  return "us";
}

RtString PlatformQuery(const RtString& key) { return RtString(Query(key.c_str()).c_str()); }

RtString GetEnv(const RtString& name) {
  if (name.length > 0) return RtString(Environment(name.c_str()).c_str());
  RtString all;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    all += *entry;
    all += '\n';
  }
  return all;
}

void PutEnv(const RtString& name, const RtString& value) {
  const std::string variable = name.c_str();
  if (variable.empty() || variable.find('=') != std::string::npos) return;
  if (value.length == 0) {
    ::unsetenv(variable.c_str());
  } else {
    ::setenv(variable.c_str(), value.c_str(), 1);
  }
}

}  // namespace kvn
