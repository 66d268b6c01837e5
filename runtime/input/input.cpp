// The input object's life: created for the render window at start-up with its keyboard mode,
// pointer mode and joystick list, released at the program end.
#include "runtime/base/log.h"
#include "runtime/input/input_lifecycle.h"
#include "runtime/base/run_state_slot.h"
#include "runtime/input/input_state.h"

namespace kvn {

namespace {

RunStateSlot<InputState> slot;

// The devices' part of the state starts afresh; the key query count and the wait step stay.
void ResetDevices(InputState& input) {
  const uint32_t queries = input.keyQueryCounter;
  void (*const waitStep)() = input.keyboardWaitStep;
  input = InputState();
  input.keyQueryCounter = queries;
  input.keyboardWaitStep = waitStep;
}

}  // namespace

InputState& Input() { return slot.Get(); }

void UseInputState(InputState* run) { slot.Use(run); }

void InitInput(platform::Window* window, bool hidePointer) {
  InputState& input = Input();
  ResetDevices(input);
  input.exists = true;
  input.window = window;
  input.keyboardDevice = platform::KeyboardDeviceAvailable();

  const platform::MouseState pointer = platform::ReadMouse();
  input.mouse.x = input.mouse.previousX = pointer.x;
  input.mouse.y = input.mouse.previousY = pointer.y;

  input.pointerShown = !hidePointer;
  platform::SetRelativeMouse(hidePointer);
  platform::ShowCursor(!hidePointer);
  if (!hidePointer) platform::WarpMouse(window, input.mouse.x, input.mouse.y);

  const int found = platform::JoystickCount();
  for (int i = 0; i < found && i < kMaxJoysticks; ++i) {
    platform::JoystickState joystick;
    const std::string name = platform::ReadJoystick(i, &joystick) ? joystick.name : std::string();
    // The device's own name stands for both its instance and its product.
    input.joystickNames.push_back((name + ", " + name).substr(0, kJoystickNameMax));
  }
  input.joystickCount = static_cast<int>(input.joystickNames.size());
}

void ReleaseInput() {
  InputState& input = Input();
  if (!input.exists) return;
  platform::SetRelativeMouse(false);
  platform::ShowCursor(true);
  ResetDevices(input);
}

bool InputExists() { return Input().exists; }

}  // namespace kvn
