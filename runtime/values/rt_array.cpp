// The out-of-line half of array bounds checking: the two report lines of a failed access and the
// scratch element it yields while an end is under way.
#include "runtime/values/rt_array.h"

#include "runtime/values/values_state.h"

namespace kvn::detail {

void WriteBoundsReport(const int32_t extents[4], const int32_t indices[4]) {
  RtString bounds = "[" + FormatNumber(4, 0, extents[0]) + "]";
  RtString access = "[" + FormatNumber(4, 0, indices[0]) + "]";
  for (int k = 1; k < 4 && extents[k] > 0; ++k) {
    bounds += "[" + FormatNumber(4, 0, extents[k]) + "]";
    access += "[" + FormatNumber(4, 0, indices[k]) + "]";
  }
  const RtString boundsLine = "bounds: " + bounds + "\n";
  const RtString accessLine = "access: " + access + "\n";
  DebugText(boundsLine);
  DebugText(accessLine);
  StandardErrorText(boundsLine);
  StandardErrorText(accessLine);
}

ScratchElement& ScratchElementFor(const void* key, ScratchElement* (*make)()) {
  auto& made = ValuesProcess().scratchElements;
  for (auto& [madeKey, element] : made) {
    if (madeKey == key) return *element;
  }
  made.emplace_back(key, std::unique_ptr<ScratchElement>(make()));
  return *made.back().second;
}

}  // namespace kvn::detail
