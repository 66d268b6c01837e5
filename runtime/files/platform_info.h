// Facts about the machine and the build for the scripts (PlatformQuery), the environment (GetEnv,
// PutEnv) and the user's folders for an application, over the machine facts of the platform layer
// (os_system_info.h). Those operations are in the files front door (files.h); the language table is
// here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/files/files.h"
#include "runtime/values/rt_string.h"

namespace kvn {

// ---- The language table ------------------------------------------------------------------------------
// The Windows language identifier of a locale name such as "de_AT.UTF-8" or "sr_RS@latin"; US
// English for "", "C" and "POSIX"; 0 for a language the table does not know.
uint16_t LanguageIdFromLocale(std::string_view locale);
// The two-letter code of an identifier; "us" for one the table does not list.
const char* LanguageCode(uint16_t languageId);

}  // namespace kvn
