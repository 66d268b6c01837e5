// The line store: one text file at a time held as up to 256 lines that scripts read and change by
// index, written back when another file is taken up and at program end. What a program calls is in the
// files front door (files.h).
#pragma once

#include <cstdint>

#include "runtime/files/files.h"
#include "runtime/values/rt_string.h"

namespace kvn {

// Program end: writes the current file back when it was changed and empties the store.
void FlushLineStore();

}  // namespace kvn
