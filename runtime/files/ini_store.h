// The INI settings store: one settings file at a time, read into sections of key and value pairs,
// found without regard to letter case, and written back whole when another file is opened or the
// program ends.
#pragma once

#include "runtime/values/rt_string.h"

namespace kvn {

// Writes the current file back when it was changed, then reads the named one; "" closes the store.
// A missing or unreadable file gives an empty store; nothing is reported.
void OpenSettingsFile(const RtString& fileName);
// The value, or the default when the section or the key does not exist.
RtString GetSetting(const RtString& section, const RtString& key, const RtString& defaultValue);
// Sets or adds the value; an empty value deletes the key, an empty key the whole section.
void PutSetting(const RtString& section, const RtString& key, const RtString& value);
// Program end: writes the current file back when it was changed and closes the store.
void FlushSettings();

}  // namespace kvn
