// The table from SDL scancodes to the keyboard's scan codes: every key of a PC keyboard has its
// code, no two keys share one, and the cheat sheet's table of scan codes lists exactly these codes.
#include <SDL_scancode.h>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "runtime/platform/platform.h"

namespace kvn {
namespace {

struct KeyCase {
  SDL_Scancode sdl;
  int code;
};

constexpr KeyCase kPcKeyboard[] = {
    // Main block: Escape, digits, letters, punctuation, Enter, Backspace, Tab, Space.
    // clang-format off
    {SDL_SCANCODE_ESCAPE, 1}, {SDL_SCANCODE_1, 2}, {SDL_SCANCODE_5, 6}, {SDL_SCANCODE_9, 10}, {SDL_SCANCODE_0, 11},
    {SDL_SCANCODE_MINUS, 12}, {SDL_SCANCODE_EQUALS, 13}, {SDL_SCANCODE_BACKSPACE, 14}, {SDL_SCANCODE_TAB, 15},
    {SDL_SCANCODE_Q, 16}, {SDL_SCANCODE_W, 17}, {SDL_SCANCODE_Y, 21}, {SDL_SCANCODE_P, 25},
    {SDL_SCANCODE_LEFTBRACKET, 26}, {SDL_SCANCODE_RIGHTBRACKET, 27}, {SDL_SCANCODE_RETURN, 28},
    {SDL_SCANCODE_A, 30}, {SDL_SCANCODE_S, 31}, {SDL_SCANCODE_D, 32}, {SDL_SCANCODE_L, 38},
    {SDL_SCANCODE_SEMICOLON, 39}, {SDL_SCANCODE_APOSTROPHE, 40}, {SDL_SCANCODE_GRAVE, 41},
    {SDL_SCANCODE_BACKSLASH, 43}, {SDL_SCANCODE_Z, 44}, {SDL_SCANCODE_M, 50}, {SDL_SCANCODE_COMMA, 51},
    {SDL_SCANCODE_PERIOD, 52}, {SDL_SCANCODE_SLASH, 53}, {SDL_SCANCODE_SPACE, 57},
    {SDL_SCANCODE_NONUSBACKSLASH, 86},
    // Modifiers and locks.
    {SDL_SCANCODE_LSHIFT, 42}, {SDL_SCANCODE_RSHIFT, 54}, {SDL_SCANCODE_LCTRL, 29}, {SDL_SCANCODE_RCTRL, 157},
    {SDL_SCANCODE_LALT, 56}, {SDL_SCANCODE_RALT, 184}, {SDL_SCANCODE_LGUI, 219}, {SDL_SCANCODE_RGUI, 220},
    {SDL_SCANCODE_APPLICATION, 221}, {SDL_SCANCODE_CAPSLOCK, 58}, {SDL_SCANCODE_NUMLOCKCLEAR, 69},
    {SDL_SCANCODE_SCROLLLOCK, 70},
    // Function keys.
    {SDL_SCANCODE_F1, 59}, {SDL_SCANCODE_F4, 62}, {SDL_SCANCODE_F10, 68}, {SDL_SCANCODE_F11, 87},
    {SDL_SCANCODE_F12, 88}, {SDL_SCANCODE_PRINTSCREEN, 183}, {SDL_SCANCODE_PAUSE, 197},
    // Editing block and arrows.
    {SDL_SCANCODE_INSERT, 210}, {SDL_SCANCODE_DELETE, 211}, {SDL_SCANCODE_HOME, 199}, {SDL_SCANCODE_END, 207},
    {SDL_SCANCODE_PAGEUP, 201}, {SDL_SCANCODE_PAGEDOWN, 209}, {SDL_SCANCODE_UP, 200}, {SDL_SCANCODE_LEFT, 203},
    {SDL_SCANCODE_RIGHT, 205}, {SDL_SCANCODE_DOWN, 208},
    // Numeric keypad.
    {SDL_SCANCODE_KP_7, 71}, {SDL_SCANCODE_KP_8, 72}, {SDL_SCANCODE_KP_9, 73}, {SDL_SCANCODE_KP_MINUS, 74},
    {SDL_SCANCODE_KP_4, 75}, {SDL_SCANCODE_KP_5, 76}, {SDL_SCANCODE_KP_6, 77}, {SDL_SCANCODE_KP_PLUS, 78},
    {SDL_SCANCODE_KP_1, 79}, {SDL_SCANCODE_KP_2, 80}, {SDL_SCANCODE_KP_3, 81}, {SDL_SCANCODE_KP_0, 82},
    {SDL_SCANCODE_KP_PERIOD, 83}, {SDL_SCANCODE_KP_ENTER, 156}, {SDL_SCANCODE_KP_DIVIDE, 181},
    // clang-format on
    {SDL_SCANCODE_KP_MULTIPLY, 55},
};

TEST(ScanCodes, EveryPcKeyHasItsCode) {
  for (const KeyCase& key : kPcKeyboard) EXPECT_EQ(platform::ScanCodeFromSdl(key.sdl), key.code) << key.sdl;
  // Every letter and digit, not only the sampled ones, has a code.
  for (int sdl = SDL_SCANCODE_A; sdl <= SDL_SCANCODE_0; ++sdl) EXPECT_NE(platform::ScanCodeFromSdl(sdl), 0) << sdl;
  // clang-format off
  for (int sdl = SDL_SCANCODE_F1; sdl <= SDL_SCANCODE_F12; ++sdl)
    EXPECT_NE(platform::ScanCodeFromSdl(sdl), 0) << sdl;
  // clang-format on
}

TEST(ScanCodes, NoTwoKeysShareACodeAndOthersHaveNone) {
  std::map<int, int> seen;  // code -> SDL scancode
  for (int sdl = 0; sdl < SDL_NUM_SCANCODES; ++sdl) {
    const int code = platform::ScanCodeFromSdl(sdl);
    if (code == 0) continue;
    EXPECT_GT(code, 0) << sdl;
    EXPECT_LT(code, 256) << sdl;
    EXPECT_TRUE(seen.emplace(code, sdl).second) << "code " << code << " for " << sdl << " and " << seen[code];
  }
  for (const int outside : {-1, static_cast<int>(SDL_NUM_SCANCODES), 100000, static_cast<int>(SDL_SCANCODE_UNKNOWN)})
    EXPECT_EQ(platform::ScanCodeFromSdl(outside), 0) << outside;
}

// The codes of the table under "### Scan codes" in docs/cheatsheet.md: rows "| code | key | code | key |".
std::set<int> CheatSheetCodes() {
  std::ifstream in(KVN_SOURCE_DIR "/docs/cheatsheet.md");
  std::set<int> codes;
  bool inTable = false;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("### ", 0) == 0 || line.rfind("## ", 0) == 0) inTable = line == "### Scan codes";
    if (!inTable || line.rfind("| ", 0) != 0) continue;
    std::istringstream cells(line);
    std::string cell;
    for (int column = 0; std::getline(cells, cell, '|'); ++column) {
      if ((column == 1 || column == 3) && cell.find_first_of("0123456789") != std::string::npos &&
          cell.find_first_not_of(" 0123456789") == std::string::npos) {
        codes.insert(std::stoi(cell));
      }
    }
  }
  return codes;
}

TEST(ScanCodes, TheCheatSheetListsEveryCodeAndNoOther) {
  std::set<int> table;
  for (int sdl = 0; sdl < SDL_NUM_SCANCODES; ++sdl) {
    if (const int code = platform::ScanCodeFromSdl(sdl); code != 0) table.insert(code);
  }
  const std::set<int> listed = CheatSheetCodes();
  EXPECT_EQ(listed, table) << "docs/cheatsheet.md: run scripts/cheatsheet.py > docs/cheatsheet.md";
  EXPECT_GT(listed.size(), 100u);
}

}  // namespace
}  // namespace kvn
