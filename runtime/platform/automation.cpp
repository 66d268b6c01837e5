// Parsing and delivery of the automation script.
#include "runtime/platform/automation.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "runtime/platform/os_files.h"
#include "runtime/platform/platform_state.h"
#include "runtime/platform/scan_codes.h"

namespace kvn::platform {
namespace {

// The position of a name is the button's index: ReadPadButton stores it in the event, and
// ScriptPollInput uses it to index the controller's buttons and the pressed-button flags.
constexpr const char* kControllerButtonNames[kControllerButtonCount] = {
    "dpad-up", "dpad-down", "dpad-left", "dpad-right", "south", "start", "back"};
// By bit of MouseState::buttons.
constexpr const char* kMouseButtonNames[] = {"left", "right", "middle"};
// A scripted pointer may leave the picture (the reads limit it), but not by more than this.
constexpr int kPointerReach = 32767;

// Every function here shares this one script in the platform state; LoadScriptFromEnvironment
// replaces it as a whole.
Script& TheScript() { return State().script; }

// The whole text must be a decimal number: from_chars takes no leading '+' or space and fails on
// out-of-range values, and the end check refuses trailing characters, so "12x" fails while "-3"
// parses.
bool ParseInt(const std::string& text, int* value) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, *value);
  return ec == std::errc() && ptr == end;
}

// Script text is written in UTF-8; the runtime's characters are Latin-1 bytes.
std::string Utf8ToLatin1Bytes(const std::string& text) {
  // Two-byte sequences become their code point, e.g. C3 A9 gives (0x03 << 6) | 0x29 = 0xE9;
  // three-byte sequences become one '?'; other lead bytes, stray continuation bytes and sequences
  // cut short by the text's end add nothing.
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if ((c & 0xE0) == 0xC0 && i + 1 < text.size()) {
      const unsigned code = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(text[++i]) & 0x3Fu);
      out += code < 256 ? static_cast<char>(code) : '?';
    } else if ((c & 0xF0) == 0xE0 && i + 2 < text.size()) {
      i += 2;
      out += '?';
    }
  }
  return out;
}

using Words = std::vector<std::string>;

// "down" or "up" into *down; false for any other word.
bool ReadUpOrDown(const std::string& word, bool* down) {
  // On false, *down is left as it was.
  if (word != "down" && word != "up") return false;
  *down = word == "down";
  return true;
}

// The place of the words' first in the names, or -1.
template <size_t N>
int NameIndex(const char* const (&names)[N], const Words& words) {
  // std::find compares each C string with the std::string by content; an empty word list matches
  // nothing.
  if (words.empty()) return -1;
  const auto* name = std::find(std::begin(names), std::end(names), words[0]);
  return name == std::end(names) ? -1 : static_cast<int>(name - std::begin(names));
}

// Exactly two words: a code in [0, kKeyCount) and a direction, which also picks KeyDown or KeyUp.
bool ReadKey(const Words& words, const std::string& /*rest*/, Event* event) {
  int code = 0;
  if (words.size() != 2 || !ParseInt(words[0], &code) || code < 0 || code >= kKeyCount ||
      !ReadUpOrDown(words[1], &event->down))
    return false;
  event->type = event->down ? EventType::KeyDown : EventType::KeyUp;
  event->scanCode = code;
  return true;
}

// Only reached through the "pad stick" form, which needs exactly three words, so words[1] and
// words[2] exist; both values must fit a signed 16-bit range.
bool ReadPadStick(const Words& words, const std::string& /*rest*/, Event* event) {
  if (!ParseInt(words[1], &event->stickX) || !ParseInt(words[2], &event->stickY) || event->stickX < -32768 ||
      event->stickX > 32767 || event->stickY < -32768 || event->stickY > 32767)
    return false;
  event->type = EventType::ControllerStick;
  return true;
}

// Reached for every pad line the stick form does not pick; NameIndex copes with an empty word list
// before the count is checked.
bool ReadPadButton(const Words& words, const std::string& /*rest*/, Event* event) {
  const int button = NameIndex(kControllerButtonNames, words);
  if (words.size() != 2 || button < 0 || !ReadUpOrDown(words[1], &event->down)) return false;
  event->type = EventType::ControllerButton;
  event->button = button;
  return true;
}

// A known button name as the first word makes a button line, so "mouse left 5" is refused rather
// than read as a move; otherwise both words are the pointer's coordinates.
bool ReadMouse(const Words& words, const std::string& /*rest*/, Event* event) {
  if (words.size() != 2) return false;
  if (const int button = NameIndex(kMouseButtonNames, words); button >= 0) {
    event->type = EventType::MouseButton;
    event->button = button;
    return ReadUpOrDown(words[1], &event->down);
  }
  event->type = EventType::MouseMove;
  return ParseInt(words[0], &event->x) && ParseInt(words[1], &event->y) && std::abs(event->x) <= kPointerReach &&
         std::abs(event->y) <= kPointerReach;
}

// Takes the rest as written, so inner runs of spaces are kept; ParseScript has already trimmed
// both ends.
bool ReadText(const Words& /*words*/, const std::string& rest, Event* event) {
  if (rest.empty()) return false;
  event->type = EventType::Text;
  event->text = Utf8ToLatin1Bytes(rest);
  return true;
}

// Only "lost" or "gained", alone.
bool ReadFocus(const Words& words, const std::string& /*rest*/, Event* event) {
  if (words.size() != 1 || (words[0] != "lost" && words[0] != "gained")) return false;
  event->type = words[0] == "lost" ? EventType::FocusLost : EventType::FocusGained;
  return true;
}

// The type is set first; a line with any words after the verb is still refused by the false
// return.
bool ReadClose(const Words& words, const std::string& /*rest*/, Event* event) {
  event->type = EventType::Close;
  return words.empty();
}

// One word, at least one character before ".png"; a path with spaces splits into several words and
// is refused.
bool ReadShot(const Words& words, const std::string& /*rest*/, Event* event) {
  if (words.size() != 1 || words[0].size() < 5 || words[0].substr(words[0].size() - 4) != ".png") return false;
  event->type = EventType::Screenshot;
  event->text = words[0];
  return true;
}

// One form of a script event: its verb, the first word and the word count that pick it among the
// verb's forms (none: any), what reads the line's words (and its rest, as written) into the event,
// and the reason a line that does not fit is refused with. The first form that a line picks reads it.
struct EventForm {
  // The event verb this form belongs to.
  const char* verb;
  // A required first word, or null for none.
  const char* firstWord;
  // A required word count, or kAnyCount.
  size_t wordCount;
  // Fills the event from the words, or returns false to refuse the line.
  bool (*read)(const Words& words, const std::string& rest, Event* event);
  // The message a refused line reports.
  const char* expected;
};

// Zero means "any", so a form cannot require an empty word list; close checks that in its reader.
constexpr size_t kAnyCount = 0;

// Order matters: the three-word "pad stick" form comes before the general pad form, so "pad stick
// 1" (two words) falls to the button form and is refused with its message, which names both forms.
constexpr EventForm kEventForms[] = {
    {"key", nullptr, kAnyCount, ReadKey, "expected 'key CODE down' or 'key CODE up' with CODE from 0 to 255"},
    {"pad", "stick", 3, ReadPadStick, "expected 'pad stick X Y' with X and Y from -32768 to 32767"},
    {"pad", nullptr, kAnyCount, ReadPadButton,
     "expected 'pad BUTTON down', 'pad BUTTON up' (BUTTON dpad-up, dpad-down, dpad-left, dpad-right, south, "
     "start, back) or 'pad stick X Y'"},
    {"mouse", nullptr, kAnyCount, ReadMouse,
     "expected 'mouse X Y' (X and Y from -32767 to 32767) or 'mouse BUTTON down', 'mouse BUTTON up' (BUTTON "
     "left, right, middle)"},
    {"text", nullptr, kAnyCount, ReadText, "'text' needs the characters to type"},
    {"focus", nullptr, kAnyCount, ReadFocus, "expected 'focus lost' or 'focus gained'"},
    {"close", nullptr, kAnyCount, ReadClose, "'close' takes nothing after it"},
    {"shot", nullptr, kAnyCount, ReadShot, "expected 'shot PATH.png'"},
};

// A line fits a form when the verb matches and any required count and first word match.
bool Picks(const EventForm& form, const std::string& verb, const Words& words) {
  return verb == form.verb && (form.wordCount == kAnyCount || words.size() == form.wordCount) &&
         (form.firstWord == nullptr || (!words.empty() && words[0] == form.firstWord));
}

// Only the first picked form reads the line; when it refuses, no later form of the same verb is
// tried.
bool ParseEvent(const std::string& verb, const std::string& rest, Event* event, std::string* reason) {
  std::istringstream split(rest);
  Words words;
  for (std::string word; split >> word;) words.push_back(word);
  for (const EventForm& form : kEventForms) {
    if (!Picks(form, verb, words)) continue;
    if (form.read(words, rest, event)) return true;
    *reason = form.expected;
    return false;
  }
  *reason = "unknown event '" + verb + "'";
  return false;
}

// Due by frame against dueFrame; past the last event nothing is due.
bool Due(const Script& script, size_t index) {
  return index < script.events.size() && script.events[index].frame <= script.dueFrame;
}

}  // namespace

// On failure, *events keeps the lines read before the bad one, unsorted.
bool ParseScript(const std::string& text, const std::string& fileName, std::vector<ScriptEvent>* events,
                 std::string* error) {
  events->clear();
  std::istringstream lines(text);
  std::string line;
  // Blank and comment-only lines are counted too, so error numbers match the file.
  for (int number = 1; std::getline(lines, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A '#' starts a comment anywhere on the line, including inside a text event.
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos) continue;
    line = line.substr(first, line.find_last_not_of(" \t") + 1 - first);

    const auto fail = [&](const std::string& reason) {
      *error = fileName + ":" + std::to_string(number) + ": " + reason;
      return false;
    };
    const size_t space1 = line.find_first_of(" \t");
    ScriptEvent scripted;
    scripted.line = number;
    // The frame must be followed by a blank, so a lone "5" fails; from_chars accepts a minus sign,
    // hence the explicit check for negatives.
    if (space1 == std::string::npos || !ParseInt(line.substr(0, space1), &scripted.frame) || scripted.frame < 0)
      return fail("expected 'FRAME EVENT' with FRAME a frame number from 0");
    // The line is trimmed and has a blank after the frame, so a verb start always exists; when no
    // blank follows the verb, space2 is npos and the verb runs to the end.
    const size_t verbStart = line.find_first_not_of(" \t", space1);
    const size_t space2 = line.find_first_of(" \t", verbStart);
    const std::string verb = line.substr(verbStart, space2 - verbStart);
    std::string rest;
    // With the trailing blanks trimmed, a blank after the verb is always followed by a non-blank.
    if (space2 != std::string::npos) rest = line.substr(line.find_first_not_of(" \t", space2));
    std::string reason;
    if (!ParseEvent(verb, rest, &scripted.event, &reason)) return fail(reason);
    events->push_back(std::move(scripted));
  }
  // Stable, so events of the same frame keep their file order, e.g. "3 key 30 down" before "3 key
  // 30 up" still presses and then releases.
  std::stable_sort(events->begin(), events->end(),
                   [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; });
  return true;
}

// The reset comes first, so an unset or empty KVN_SCRIPT leaves the script inactive and returns
// true.
bool LoadScriptFromEnvironment(std::string* error) {
  Script& script = TheScript();
  script = Script();
  const char* path = std::getenv("KVN_SCRIPT");
  if (path == nullptr || path[0] == '\0') return true;
  // Read as binary; ParseScript strips any trailing '\r' itself.
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    *error = std::string(path) + ": cannot read the KVN_SCRIPT file";
    return false;
  }
  std::stringstream text;
  text << file.rdbuf();
  // On a parse failure active stays false, so nothing partial is delivered.
  if (!ParseScript(text.str(), path, &script.events, error)) return false;
  // A program may change its current folder before the shot is taken (the game works inside its
  // media folder): a relative path means the folder the program was started from.
  if (const std::string startFolder = CurrentFolder(); !startFolder.empty()) {
    for (ScriptEvent& scripted : script.events) {
      std::string& shot = scripted.event.text;
      if (scripted.event.type == EventType::Screenshot && !IsAbsolutePath(shot)) shot = startFolder + "/" + shot;
    }
  }
  // Only then does ScriptReadMouse take over from the real mouse.
  script.drivesMouse = std::any_of(script.events.begin(), script.events.end(), [](const ScriptEvent& scripted) {
    return scripted.event.type == EventType::MouseMove || scripted.event.type == EventType::MouseButton;
  });
  script.active = true;
  return true;
}

bool ScriptActive() { return TheScript().active; }

// The N-th present makes frame N due; the max keeps any lead gained from wait steps. E.g. after
// presents 0 to 2 and two wait steps dueFrame is 4, and the next two presents both leave it at 4
// before it climbs again.
void ScriptBeginFrame() {
  Script& script = TheScript();
  script.dueFrame = std::max(script.dueFrame, script.presentCount);
  ++script.presentCount;
}

// The script counts as finished only when both cursors have passed every event.
void ScriptWaitStep(bool unbounded) {
  Script& script = TheScript();
  const bool exhausted = script.pumpCursor >= script.events.size() && script.keyCursor >= script.events.size();
  if (exhausted) {
    // The close is due at once and added only once; every earlier event has already been taken, so
    // the list stays in frame order.
    if (unbounded && State().headless && !script.closeInjected) {
      std::fprintf(stderr, "kelvane: headless wait with no scripted input left: closing the window\n");
      ScriptEvent close;
      close.frame = script.dueFrame;
      close.event.type = EventType::Close;
      script.events.push_back(close);
      script.closeInjected = true;
    }
    return;
  }
  ++script.dueFrame;
}

// The pressed-since-poll sets are cleared each poll, so a key pressed and released in one frame
// leaves keys at 0 but pressedKeys at 0x80.
bool ScriptPollInput() {
  Script& script = TheScript();
  if (!script.active) return false;
  std::fill(std::begin(script.pressedKeys), std::end(script.pressedKeys), 0);
  std::fill(std::begin(script.pressedButtons), std::end(script.pressedButtons), false);
  script.pressedMouseButtons = 0;
  // keyCursor walks the same events as pumpCursor but separately: the poll applies states while
  // ScriptPollEvent delivers the events themselves.
  for (; Due(script, script.keyCursor); ++script.keyCursor) {
    const Event& event = script.events[script.keyCursor].event;
    if (event.type == EventType::KeyDown || event.type == EventType::KeyUp) {
      script.keys[event.scanCode] = event.down ? 0x80 : 0;
      if (event.down) script.pressedKeys[event.scanCode] = 0x80;
    }
    if (event.type == EventType::ControllerButton) {
      script.controller.buttons[event.button] = event.down;
      if (event.down) script.pressedButtons[event.button] = true;
    }
    if (event.type == EventType::ControllerStick) {
      script.controller.stickX = event.stickX;
      script.controller.stickY = event.stickY;
    }
    if (event.type == EventType::MouseMove) {
      script.pointerX = event.x;
      script.pointerY = event.y;
    }
    if (event.type == EventType::MouseButton) {
      // The bit follows the order of kMouseButtonNames.
      const uint32_t bit = 1u << event.button;
      script.mouseButtons = event.down ? script.mouseButtons | bit : script.mouseButtons & ~bit;
      if (event.down) script.pressedMouseButtons |= bit;
    }
  }
  return true;
}

bool ScriptReadKeyboard(uint8_t state[kKeyCount]) {
  const Script& script = TheScript();
  if (!script.active) return false;
  // A key reads as held when it is held or was pressed since the previous poll.
  for (int code = 0; code < kKeyCount; ++code) state[code] = script.keys[code] | script.pressedKeys[code];
  return true;
}

bool ScriptReadController(ControllerState* controller) {
  const Script& script = TheScript();
  if (!script.active) return false;
  *controller = script.controller;
  for (int button = 0; button < kControllerButtonCount; ++button)
    controller->buttons[button] = controller->buttons[button] || script.pressedButtons[button];
  return true;
}

bool ScriptReadMouse(MouseState* mouse) {
  Script& script = TheScript();
  if (!script.active || !script.drivesMouse) return false;
  mouse->x = script.pointerX;
  mouse->y = script.pointerY;
  // Movement is measured from the previous read, not the previous poll.
  mouse->dx = script.pointerX - script.readX;
  mouse->dy = script.pointerY - script.readY;
  mouse->buttons = script.mouseButtons | script.pressedMouseButtons;
  script.readX = script.pointerX;
  script.readY = script.pointerY;
  return true;
}

bool ScriptWarpMouse(int x, int y) {
  Script& script = TheScript();
  if (!script.active || !script.drivesMouse) return false;
  // Setting the read position too means a warp reports no movement at the next read.
  script.pointerX = script.readX = std::clamp(x, -kPointerReach, kPointerReach);
  script.pointerY = script.readY = std::clamp(y, -kPointerReach, kPointerReach);
  return true;
}

bool ScriptPollEvent(Event* event) {
  Script& script = TheScript();
  // Every due event passes through here, key events included, after the poll has applied their
  // states.
  if (!Due(script, script.pumpCursor)) return false;
  *event = script.events[script.pumpCursor++].event;
  // The keyboard poll of the frame has already applied its key states.
  if (event->type == EventType::KeyDown)
    event->alt = script.keys[scan::kLeftAlt] != 0 || script.keys[scan::kRightAlt] != 0;
  return true;
}

// Looks without taking the event.
bool ScriptEventPending() { return Due(TheScript(), TheScript().pumpCursor); }

}  // namespace kvn::platform
