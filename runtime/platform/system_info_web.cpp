// The machine's facts in the browser: the page tells its language and nothing else. There is no
// battery or volume to read (the fallbacks: full, no serial), and the user's folders are the home
// folder of the program's file system, where the stored files live.
#include <emscripten/emscripten.h>
#include <time.h>

#include <cstdlib>
#include <string>

#include "runtime/platform/os_system_info.h"

// The browser's preferred language ("de-AT") into the buffer; 0 when there is none or it does not fit.
EM_JS(int, KvnWebBrowserLanguageInto, (char* buffer, int size), {
  var language = typeof navigator != "undefined" && navigator.language ? String(navigator.language) : "";
  if (language.length == 0 || lengthBytesUTF8(language) + 1 > size) return 0;
  return stringToUTF8(language, buffer, size);
});

namespace kvn::platform {
namespace {

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  return home != nullptr && home[0] == '/' ? std::string(home) : std::string();
}

}  // namespace

const char* SystemName() { return "WEB"; }

int32_t BatteryPercent() { return 100; }

bool VolumeSerial(uint32_t* /*serial*/) { return false; }

// The browser's language in the form of a locale name: "de-AT" becomes "de_AT".
UserLanguage UserInterfaceLanguage() {
  UserLanguage language;
  char buffer[64];
  if (KvnWebBrowserLanguageInto(buffer, sizeof buffer) > 0) language.localeName = buffer;
  for (char& c : language.localeName) {
    if (c == '-') c = '_';
  }
  return language;
}

std::string DocumentsFolder() { return HomeFolder(); }

std::string LocalAppDataFolder() {
  const std::string home = HomeFolder();
  return home.empty() ? std::string() : home + "/.local/share";
}

bool CalendarTime(bool utc, std::tm* parts) {
  const time_t now = time(nullptr);
  return (utc ? gmtime_r(&now, parts) : localtime_r(&now, parts)) != nullptr;
}

}  // namespace kvn::platform
