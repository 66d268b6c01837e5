// The input object's state, shared by the keyboard, typed-character, mouse and joystick files of
// this folder; nothing outside runtime/input/ includes it.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "runtime/platform/platform.h"

namespace kvn {

struct MouseRecord {
  int32_t x = 0, y = 0;                      // current position in window pixels
  int32_t previousX = 100, previousY = 100;  // position at the last advancing update
  int32_t wheel = 0;                         // wheel steps gathered by non-advancing updates
};

constexpr int kMaxJoysticks = 10;
constexpr size_t kJoystickNameMax = 521;
constexpr size_t kTypedCharsMax = 16;

struct InputState {
  bool exists = false;
  platform::Window* window = nullptr;
  bool keyboardDevice = true;  // false: keys are read as virtual keys through kScanToVirtualKey
  uint8_t keyStates[platform::kKeyCount] = {};
  std::deque<char> typedChars;  // oldest first
  MouseRecord mouse;
  int32_t pendingWheel = 0;  // wheel steps from the message pump not yet taken by an update
  bool pointerShown = true;
  int joystickCount = 0;
  std::vector<std::string> joystickNames;
  uint32_t keyQueryCounter = 0;          // KeyState queries since the keyboard was last refreshed
  void (*keyboardWaitStep)() = nullptr;  // what a loop of KeyState calls runs before each refresh
};

// The input state of the run under way (see RunStateSlot); the run context attaches its own.
InputState& Input();
void UseInputState(InputState* run);

// Scan code to the virtual-key code of the same key on a German (QWERTZ) keyboard; 0xFF: no key.
uint8_t VirtualKeyForScanCode(int scanCode);

}  // namespace kvn
