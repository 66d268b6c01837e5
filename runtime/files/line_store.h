// The line store: one text file at a time held as up to 256 lines that scripts read and change by
// index, written back when another file is taken up and at program end.
#pragma once

#include <cstdint>

#include "runtime/values/rt_string.h"

namespace kvn {

inline constexpr int32_t kLineStoreLines = 256;
inline constexpr int32_t kLineStoreLineMax = 1023;

// The line without trailing characters below 32; "NO_DATA" for an empty line or an index outside
// 0..255 (code 7), "NO_FILE" on the first access to a file that cannot be found (code 3).
RtString GetFileLine(const RtString& fileName, double index);
// Stores the text as the line (cut to 1023 characters); 0, or 7 for an index outside 0..255.
int32_t PutFileLine(const RtString& fileName, double index, const RtString& text);
// Program end: writes the current file back when it was changed and empties the store.
void FlushLineStore();

}  // namespace kvn
