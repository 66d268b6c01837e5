// PlatformQuery's keys over the platform's machine facts, the build constants, the environment
// operations and the user's folders for an application.
#include "runtime/files/platform_info.h"

#include <cstdio>
#include <ctime>

#include "runtime/files/cipher.h"
#include "runtime/files/language_table.h"
#include "runtime/platform/os_files.h"
#include "runtime/platform/os_system_info.h"
#include "runtime/platform/platform.h"

namespace kvn {
namespace {

// ---- Build constants -------------------------------------------------------------------------------

constexpr char kVersion[] = "000.001";
constexpr char kCompiled[] = __DATE__ "-" __TIME__;  // "Mmm dd yyyy-hh:mm:ss"

// The host identifier: 8 upper-case hex digits of a hash of the build's date, time and compiler,
// fixed when this file is compiled.
constexpr uint32_t BuildHash() {
  // An FNV-1a hash over every character of the text, its terminating zero included, because the
  // range loop walks the whole array.
  constexpr char kBuildText[] = __DATE__ " " __TIME__ " " KVN_BUILD_COMPILER;
  uint32_t hash = 2166136261u;
  for (char c : kBuildText) hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
  return hash;
}

std::string HostId() {
  // Eight upper-case hex digits and the terminating zero need nine characters.
  char text[9];
  std::snprintf(text, sizeof text, "%08X", BuildHash());
  return text;
}

// Stands in for the volume serial when the platform cannot report one, so the identifier is always
// made from four bytes.
constexpr uint32_t kMissingSerial = 0xFA17ED;
constexpr uint32_t kSerialMask = 0x6B1F0C5D;

// ---- Helpers -----------------------------------------------------------------------------------

std::string FormatTime(const std::tm& time) {
  char text[64];
  // tm_year counts from 1900 and tm_mon from 0, hence the corrections; each field is zero-padded
  // to a fixed width.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", time.tm_year + 1900, time.tm_mon + 1, time.tm_mday,
                time.tm_hour, time.tm_min, time.tm_sec);
  return text;
}

std::string TimeText(bool utc) {
  std::tm parts{};
  platform::CalendarTime(utc, &parts);
  return FormatTime(parts);
}

// Creates the folder and the ones above it; true when it exists afterwards.
bool MakeFolders(const std::string& folder) {
  platform::PathInfo info;
  // The search starts at character 1, so a leading '/' does not give an empty first part; for
  // "/a/b" the parts are "/a" and then "/a/b", and the loop stops after the part taken at npos.
  for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    // A part that cannot be made but already exists as a directory is accepted, so existing levels
    // do not stop the walk.
    if (!platform::MakeFolder(part, true) && !(platform::QueryPath(part, &info) && info.isDirectory)) return false;
    if (slash == std::string::npos) break;
  }
  return platform::QueryPath(folder, &info) && info.isDirectory;
}

// The user's local application data folder with "/Kelvane", created when missing.
std::string AppDataFolder() {
  const std::string data = platform::LocalAppDataFolder();
  // No base folder gives the empty string, and so does a folder that cannot be made; the "APPDATA"
  // query then answers "NO_DATA".
  if (data.empty()) return {};
  const std::string folder = data + "/Kelvane";
  return MakeFolders(folder) ? folder : std::string();
}

uint16_t UserLanguageId() {
  const platform::UserLanguage language = platform::UserInterfaceLanguage();
  // An identifier of 0 from the platform means it gave none, so the locale name is looked up in
  // the table instead.
  return language.languageId != 0 ? language.languageId : LanguageIdFromLocale(language.localeName);
}

std::string MachineId() {
  uint32_t serial = kMissingSerial;
  if (!platform::VolumeSerial(&serial)) serial = kMissingSerial;
  serial ^= kSerialMask;
  const uint8_t bytes[4] = {static_cast<uint8_t>(serial), static_cast<uint8_t>(serial >> 8),
                            static_cast<uint8_t>(serial >> 16), static_cast<uint8_t>(serial >> 24)};
  return HexEncode(bytes, 4, 1).c_str();
}

std::string OrNoData(const std::string& text) { return text.empty() ? "NO_DATA" : text; }

std::string Query(const std::string& original) {
  std::string key = original;
  // Only ASCII letters are raised, which makes the keys case-blind; "time" and "Time" both reach
  // "TIME".
  for (char& c : key) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  // An empty key gives the system's name, while an unknown key falls through to "NO_DATA" at the
  // end.
  if (key.empty()) return platform::SystemName();
  if (key == "DEVICE") return "DESKTOP";
  // The extension name is taken from the original text past the six characters of "GLEXT:", so its
  // case is kept.
  if (key.rfind("GLEXT:", 0) == 0) return platform::GLProvides(original.c_str() + 6) ? "1" : "0";
  if (key == "ID") return MachineId();
  if (key == "TIME") return TimeText(false);
  if (key == "UTCTIME") return TimeText(true);
  if (key == "BATTERY") return std::to_string(platform::BatteryPercent());
  if (key == "COMPILED") return kCompiled;
  if (key == "HOSTID") return HostId();
  if (key == "VERSION") return kVersion;
  if (key == "LOCALE") return LanguageCode(UserLanguageId());
  if (key == "DOCUMENTS") return OrNoData(platform::DocumentsFolder());
  if (key == "APPDATA") return OrNoData(AppDataFolder());
  // Unlike the documents and data folders, an empty temp folder comes back empty rather than as
  // "NO_DATA".
  if (key == "TEMP") return platform::TempFolder();
  return "NO_DATA";
}

}  // namespace

uint16_t LanguageIdFromLocale(std::string_view locale) {
  constexpr uint16_t kUsEnglish = 0x409;
  // Names starting with "C." count as the C locale too, so "C.UTF-8" also gives US English.
  if (locale.empty() || locale == "C" || locale == "POSIX" || locale.rfind("C.", 0) == 0) return kUsEnglish;
  // language[_territory][.codeset][@modifier]
  std::string_view modifier;
  if (const size_t at = locale.find('@'); at != std::string_view::npos) {
    modifier = locale.substr(at + 1);
    locale = locale.substr(0, at);
  }
  // The codeset is dropped after the modifier was split off: for "de_AT.UTF-8" the language is
  // "de" and the territory "AT", with no modifier.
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
    // A row that names a territory or a modifier must match it exactly; a row naming neither fits
    // any territory and modifier of its language.
    if ((rowTerritory && territory != row.territory) || (rowModifier && modifier != row.modifier)) continue;
    // The most specific fitting row wins, a modifier weighing more than a territory: for
    // "sr_RS@latin" a row with both scores 3 against 0 for a plain "sr" row. On a tie the earlier
    // row stays, since only a higher score replaces it.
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
      // A row's identifier list ends at the first 0, and the first row that lists the identifier
      // gives the code.
      if (id == 0) break;
      if (id == languageId) return kLanguageCodes[i].code;
    }
  }
  return "us";
}

RtString PlatformQuery(const RtString& key) { return RtString(Query(key.c_str()).c_str()); }

RtString GetEnv(const RtString& name) {
  // A non-empty name gives that one variable's value.
  if (name.length > 0) return RtString(platform::EnvironmentValue(name.c_str()).c_str());
  RtString all;
  // An empty name gives every entry, each followed by a newline, so the last one also ends in
  // '\n'.
  for (const std::string& entry : platform::EnvironmentEntries()) {
    all += entry.c_str();
    all += '\n';
  }
  return all;
}

void PutEnv(const RtString& name, const RtString& value) {
  const std::string variable = name.c_str();
  // An empty name, or one containing '=', is ignored without an error, since '=' would split it
  // into a name and a value.
  if (variable.empty() || variable.find('=') != std::string::npos) return;
  platform::SetEnvironmentValue(variable, value.c_str());
}

RtString UserDataFolder(const RtString& appName) { return platform::UserDataFolder(appName.c_str()).c_str(); }

RtString UserConfigFolder(const RtString& appName) { return platform::UserConfigFolder(appName.c_str()).c_str(); }

}  // namespace kvn
