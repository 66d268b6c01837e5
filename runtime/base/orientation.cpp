// The screen orientation state and its point and direction mappings.
#include "runtime/base/orientation.h"

#include "runtime/base/base_state.h"

namespace kvn {

// Masking keeps the stored value within 0 to 3 for any input, including negative ones: -1 & 3 is
// 3.
void SetScreenOrientation(int orientation) { Base().orientation = orientation & 3; }

int ScreenOrientation() { return Base().orientation; }

// For a raw window of width 640, turn 1 sends raw (0, 0) to (0, 639) and raw (639, 0) to (0, 0).
ScreenPoint OrientPoint(int a, int b, int width, int height, int orientation) {
  switch (orientation & 3) {
    case 1: return {b, width - 1 - a};
    case 2: return {width - 1 - a, height - 1 - b};
    case 3: return {height - 1 - b, a};
    default: return {a, b};
  }
}

// Each case solves OrientPoint's case for (a, b). Under turn 3, (x, y) = (H − 1 − b, a) gives a =
// y and b = H − 1 − x.
ScreenPoint UnorientPoint(int x, int y, int width, int height, int orientation) {
  switch (orientation & 3) {
    case 1: return {width - 1 - y, x};
    case 2: return {width - 1 - x, height - 1 - y};
    case 3: return {y, height - 1 - x};
    default: return {x, y};
  }
}

// Only the low bit decides: turns 1 and 3 swap the sides, and turns 0 and 2 keep them.
void OrientedSize(int width, int height, int orientation, int* orientedWidth, int* orientedHeight) {
  const bool quarterTurn = (orientation & 1) != 0;
  *orientedWidth = quarterTurn ? height : width;
  *orientedHeight = quarterTurn ? width : height;
}

void OrientDirection(double* x, double* y, int orientation) {
  // The old values are copied first because *x is overwritten before *y is computed from it.
  const double ox = *x;
  const double oy = *y;
  switch (orientation & 3) {
    // clang-format off
    case 1: *x = -oy; *y = ox; break;
    case 2: *x = -ox; *y = -oy; break;
    case 3: *x = oy; *y = -ox; break;
    // clang-format on
    default: break;
  }
}

}  // namespace kvn
