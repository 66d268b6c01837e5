// The language tables of PlatformQuery("LOCALE"): system locales to Windows language identifiers
// (primary language in the low 10 bits, sublanguage above), and identifiers to two-letter codes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kvn {

// A locale's language (and optionally its territory and modifier, "" for any) and its identifier.
struct LocaleLanguageRow {
  const char* language;
  const char* territory;
  const char* modifier;
  uint16_t languageId;
};
extern const LocaleLanguageRow kLocaleLanguages[];
extern const size_t kLocaleLanguageCount;

// A code and the identifiers that give it (the list ends at the first 0).
struct LanguageCodeRow {
  char code[3];
  uint16_t languageIds[17];
};
extern const LanguageCodeRow kLanguageCodes[];
extern const size_t kLanguageCodeCount;

}  // namespace kvn
