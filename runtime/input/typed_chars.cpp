// The typed-character queue: characters of the message pump, at most 16 waiting, Enter as line feed,
// other control characters dropped; ReadTypedKey takes them oldest first.
#include "runtime/input/input_lifecycle.h"
#include "runtime/input/input_state.h"

namespace kvn {

void PushTypedChar(int character) {
  auto c = static_cast<signed char>(character);
  if (c == 0) return;
  if (c == 13) c = 10;
  if (c > 0 && c < 32 && c != 8 && c != 9 && c != 10) return;
  InputState& input = Input();
  if (input.typedChars.size() >= kTypedCharsMax) return;
  input.typedChars.push_back(static_cast<char>(c));
}

bool TypedCharPending() { return !Input().typedChars.empty(); }

RtString ReadTypedKey() {
  InputState& input = Input();
  if (input.typedChars.empty()) return RtString();
  const char c = input.typedChars.front();
  input.typedChars.pop_front();
  return RtString(&c, 1);
}

}  // namespace kvn
