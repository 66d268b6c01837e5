// The out-of-line half of array bounds checking: the two report lines of a failed access.
#include "runtime/values/rt_array.h"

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

}  // namespace kvn::detail
