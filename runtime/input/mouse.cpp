// The mouse: one record updated from the pointer position (pointer shown) or from relative movement
// (pointer hidden), limited to the window, read through the screen orientation; the wheel; the
// pointer's visibility.
#include <algorithm>

#include "runtime/base/orientation.h"
#include "runtime/input/input_lifecycle.h"
#include "runtime/input/input_state.h"
#include "runtime/values/rt_math.h"

namespace kvn {
namespace {

// Without a window the size is 0 by 0, so the clamps in UpdateMouse pin the position to (0, 0).
void WindowSize(int* width, int* height) {
  *width = 0;
  *height = 0;
  if (Input().window != nullptr) platform::ClientSize(Input().window, width, height);
}

// Saturates instead of wrapping: 40000 gives 32767.
int16_t ToInt16(int32_t value) { return static_cast<int16_t>(std::clamp<int32_t>(value, INT16_MIN, INT16_MAX)); }

// The current position seen on the oriented screen and limited to it; the record takes the limited
// position back (through the inverse mapping) so that it never lies outside the screen.
ScreenPoint LimitedScreenPosition() {
  MouseRecord& mouse = Input().mouse;
  int width = 0, height = 0, screenWidth = 0, screenHeight = 0;
  WindowSize(&width, &height);
  const int orientation = ScreenOrientation();
  OrientedSize(width, height, orientation, &screenWidth, &screenHeight);
  ScreenPoint point = OrientPoint(mouse.x, mouse.y, width, height, orientation);
  // Bounds are inclusive, so a 640 wide screen allows x = 640.
  const ScreenPoint limited{std::clamp(point.x, 0, screenWidth), std::clamp(point.y, 0, screenHeight)};
  if (limited.x != point.x || limited.y != point.y) {
    const ScreenPoint raw = UnorientPoint(limited.x, limited.y, width, height, orientation);
    // Moving the previous position too means the next advancing update measures movement from the
    // limited point, not from outside the screen.
    mouse.x = mouse.previousX = raw.x;
    mouse.y = mouse.previousY = raw.y;
  }
  return limited;
}

}  // namespace

void UpdateMouse(MouseSample* sample, bool advance) {
  InputState& input = Input();
  MouseRecord& mouse = input.mouse;
  const platform::MouseState raw = platform::ReadMouse();
  // With the pointer hidden the mouse moves relatively, so raw movement is added to the record's
  // position instead of taking the pointer's place.
  int32_t x = input.pointerShown ? raw.x : mouse.x + raw.dx;
  int32_t y = input.pointerShown ? raw.y : mouse.y + raw.dy;
  // Only the sign of the pending steps counts: 3 pending gives 1, and the rest are discarded with
  // the reset below.
  const int32_t step = (input.pendingWheel > 0) - (input.pendingWheel < 0);
  input.pendingWheel = 0;

  int width = 0, height = 0;
  WindowSize(&width, &height);
  x = std::clamp(x, 0, width);
  y = std::clamp(y, 0, height);

  *sample = MouseSample();
  // Movement is measured from the last advancing update: previousX 100 and x 130 give dx 30.
  sample->dx = ToInt16(x - mouse.previousX);
  sample->dy = ToInt16(y - mouse.previousY);
  // The reported wheel includes the steps gathered by earlier non-advancing updates plus this one.
  sample->wheel = ToInt16(mouse.wheel + step);
  sample->button1 = (raw.buttons & 1u) != 0 ? 1 : 0;
  sample->button2 = (raw.buttons & 2u) != 0 ? 1 : 0;
  sample->button3 = (raw.buttons & 4u) != 0 ? 1 : 0;

  mouse.x = x;
  mouse.y = y;
  // Advancing sets a new baseline, so the next sample's movement and wheel start from zero.
  if (advance) {
    mouse.previousX = x;
    mouse.previousY = y;
    mouse.wheel = 0;
  } else {
    mouse.wheel += step;
  }
}

void AddMouseWheel(int steps) { Input().pendingWheel += steps; }

void ReadMouse(double* x, double* y, double* button1, double* button2) {
  int32_t ix = 0, iy = 0, b1 = 0, b2 = 0;
  ReadMouse(&ix, &iy, &b1, &b2);
  *x = ix;
  *y = iy;
  *button1 = b1;
  *button2 = b2;
}

void ReadMouse(int32_t* x, int32_t* y, int32_t* button1, int32_t* button2) {
  MouseSample sample;
  // Advances, so a later ReadMouseAxis measures movement from this read.
  UpdateMouse(&sample, true);
  // Must follow UpdateMouse, since it limits the position that update has just written.
  const ScreenPoint point = LimitedScreenPosition();
  *x = point.x;
  *y = point.y;
  *button1 = sample.button1;
  *button2 = sample.button2;
}

double ReadMouseAxis(double n) {
  MouseSample sample;
  // Does not advance: repeated calls report movement that keeps growing since the last advancing
  // update, and the wheel keeps gathering steps.
  UpdateMouse(&sample, false);
  switch (TruncateToInt32(n)) {
    case 0: return sample.dx;
    case 1: return sample.dy;
    case 2: return sample.wheel;
    case 3: return sample.button1;
    case 4: return sample.button2;
    case 5: return sample.button3;
    default: return 0;
  }
}

void MoveMouse(double x, double y) {
  InputState& input = Input();
  int width = 0, height = 0;
  WindowSize(&width, &height);
  // Far beyond any screen, yet small enough that the mapping's arithmetic cannot overflow.
  constexpr int kReach = 1 << 20;
  const ScreenPoint raw =
      UnorientPoint(std::clamp(TruncateToInt32(x), -kReach, kReach), std::clamp(TruncateToInt32(y), -kReach, kReach),
                    width, height, ScreenOrientation());
  input.mouse.x = input.mouse.previousX = raw.x;
  input.mouse.y = input.mouse.previousY = raw.y;
  // The pointer is moved only when shown; in relative mode the record alone holds the position.
  if (input.pointerShown) platform::WarpMouse(input.window, raw.x, raw.y);
}

void ShowMousePointer(double show) {
  InputState& input = Input();
  if (show != 0) {
    platform::SetRelativeMouse(false);
    // When the pointer reappears, it is placed at the record's position, so it shows where the
    // relative movement had left the mouse.
    if (!input.pointerShown) platform::WarpMouse(input.window, input.mouse.x, input.mouse.y);
    platform::ShowCursor(true);
    input.pointerShown = true;
  } else {
    platform::SetRelativeMouse(true);
    platform::ShowCursor(false);
    input.pointerShown = false;
  }
}

bool MousePointerShown() { return Input().pointerShown; }

// Always reports one mouse.
int CountMice() { return 1; }

}  // namespace kvn
