// Keyboard state by scan code: the per-frame refresh, KeyState with its query counter, and the
// fallback that reads virtual keys through the scan-code table when there is no keyboard device.
#include <algorithm>
#include <cstring>

#include "runtime/input/input_lifecycle.h"
#include "runtime/input/input_state.h"
#include "runtime/values/rt_math.h"

namespace kvn {
namespace {

constexpr uint32_t kQueriesPerRefresh = 128;

}  // namespace

void ResetKeyQueryCounter() { Input().keyQueryCounter = 0; }

void RefreshKeyboard() {
  InputState& input = Input();
  if (!platform::WindowHasFocus()) return;
  platform::PollInput();
  if (input.keyboardDevice) {
    platform::ReadKeyboard(input.keyStates);
  } else {
    platform::ReadVirtualKeys(input.keyStates);
  }
}

int KeyState(double scanCode) {
  InputState& input = Input();
  if (++input.keyQueryCounter > kQueriesPerRefresh) {
    input.keyQueryCounter = 0;
    // While the window has no focus the keyboard is not read at all: only the wait step can bring
    // the focus back.
    if (input.keyboardWaitStep != nullptr) input.keyboardWaitStep();
    RefreshKeyboard();
  }
  const int code = TruncateToInt32(scanCode) & 0xFF;
  if (input.keyboardDevice) return (input.keyStates[code] & 0x80) != 0 ? 1 : 0;
  uint8_t virtualKeys[platform::kKeyCount];
  platform::ReadVirtualKeys(virtualKeys);
  const uint8_t virtualKey = VirtualKeyForScanCode(code);
  return virtualKey != 0xFF && virtualKeys[virtualKey] != 0 ? 1 : 0;
}

void SetKeyboardWaitStep(KeyboardWaitStep step) { Input().keyboardWaitStep = step; }

bool AnyKeyDown() {
  const uint8_t* keys = Input().keyStates;
  return std::any_of(keys, keys + 255, [](uint8_t key) { return (key & 0x80) != 0; });
}

}  // namespace kvn
