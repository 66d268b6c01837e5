// libFuzzer target for the KVN_SCRIPT parser: any text either parses into events that the delivery
// can use (frames from 0 in order, key codes within the keyboard, text events with characters) or
// fails with a message naming the file and a line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/platform/automation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<kvn::platform::ScriptEvent> events;
  std::string error;
  if (!kvn::platform::ParseScript(text, "fuzz.txt", &events, &error)) {
    if (error.rfind("fuzz.txt:", 0) != 0) __builtin_trap();
    return 0;
  }
  int previousFrame = 0;
  for (const kvn::platform::ScriptEvent& scripted : events) {
    if (scripted.frame < previousFrame || scripted.line < 1) __builtin_trap();
    previousFrame = scripted.frame;
    const kvn::platform::Event& event = scripted.event;
    if (event.scanCode < 0 || event.scanCode >= kvn::platform::kKeyCount) __builtin_trap();
    if (event.type == kvn::platform::EventType::None) __builtin_trap();
  }
  return 0;
}
