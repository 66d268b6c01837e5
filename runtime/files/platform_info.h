// Facts about the machine and the build for the scripts (PlatformQuery), and the environment
// (GetEnv, PutEnv), over the machine facts of the platform layer (os_system_info.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/values/rt_string.h"

namespace kvn {

// The key without regard to case: "", DEVICE, GLEXT:name, ID, TIME, UTCTIME, BATTERY, COMPILED,
// HOSTID, VERSION, LOCALE, DOCUMENTS, APPDATA, TEMP; any other key gives "NO_DATA".
RtString PlatformQuery(const RtString& key);
// The variable's value, "" when unset; with an empty name every "name=value" entry, each with LF.
RtString GetEnv(const RtString& name);
// Sets the variable for this process and the programs it starts; an empty value removes it.
void PutEnv(const RtString& name, const RtString& value);

// ---- The language table ------------------------------------------------------------------------------
// The Windows language identifier of a locale name such as "de_AT.UTF-8" or "sr_RS@latin"; US
// English for "", "C" and "POSIX"; 0 for a language the table does not know.
uint16_t LanguageIdFromLocale(std::string_view locale);
// The two-letter code of an identifier; "us" for one the table does not list.
const char* LanguageCode(uint16_t languageId);

}  // namespace kvn
