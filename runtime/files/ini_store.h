// The INI settings store: one settings file at a time, read into sections of key and value pairs,
// found without regard to letter case, and written back whole when another file is opened or the
// program ends. What a program calls is in the files front door (files.h).
#pragma once

#include "runtime/files/files.h"
#include "runtime/values/rt_string.h"

namespace kvn {

// Program end: writes the current file back when it was changed and closes the store.
void FlushSettings();

}  // namespace kvn
