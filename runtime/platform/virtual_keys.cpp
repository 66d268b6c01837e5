// The keyboard read as Windows virtual-key codes, for the runtime's fallback without a keyboard
// device (switched on by KVN_NO_KEYBOARD_DEVICE=1). Character keys follow the keyboard layout
// through their SDL keycodes; every other key, every scripted key and every key a game controller
// holds goes by its position.
#include <SDL.h>

#include <array>
#include <cstdlib>
#include <cstring>

#include "runtime/platform/automation.h"
#include "runtime/platform/game_controllers.h"
#include "runtime/platform/platform.h"
#include "runtime/platform/platform_state.h"

namespace kvn::platform {
namespace {

struct CodePair {
  int from;
  uint8_t virtualKey;
};

// Scan code (by position) to the virtual key of that key on a US keyboard.
constexpr CodePair kPositionKeys[] = {
    // clang-format off
    {1, 0x1B},   {2, 0x31},   {3, 0x32},   {4, 0x33},   {5, 0x34},   {6, 0x35},   {7, 0x36},
    {8, 0x37},   {9, 0x38},   {10, 0x39},  {11, 0x30},  {12, 0xBD},  {13, 0xBB},  {14, 0x08},
    {15, 0x09},  {16, 0x51},  {17, 0x57},  {18, 0x45},  {19, 0x52},  {20, 0x54},  {21, 0x59},
    {22, 0x55},  {23, 0x49},  {24, 0x4F},  {25, 0x50},  {26, 0xDB},  {27, 0xDD},  {28, 0x0D},
    {29, 0x11},  {30, 0x41},  {31, 0x53},  {32, 0x44},  {33, 0x46},  {34, 0x47},  {35, 0x48},
    {36, 0x4A},  {37, 0x4B},  {38, 0x4C},  {39, 0xBA},  {40, 0xDE},  {41, 0xC0},  {42, 0x10},
    {43, 0xDC},  {44, 0x5A},  {45, 0x58},  {46, 0x43},  {47, 0x56},  {48, 0x42},  {49, 0x4E},
    {50, 0x4D},  {51, 0xBC},  {52, 0xBE},  {53, 0xBF},  {54, 0x10},  {55, 0x6A},  {56, 0x12},
    {57, 0x20},  {58, 0x14},  {59, 0x70},  {60, 0x71},  {61, 0x72},  {62, 0x73},  {63, 0x74},
    {64, 0x75},  {65, 0x76},  {66, 0x77},  {67, 0x78},  {68, 0x79},  {69, 0x90},  {70, 0x91},
    {71, 0x67},  {72, 0x68},  {73, 0x69},  {74, 0x6D},  {75, 0x64},  {76, 0x65},  {77, 0x66},
    {78, 0x6B},  {79, 0x61},  {80, 0x62},  {81, 0x63},  {82, 0x60},  {83, 0x6E},  {86, 0xE2},
    {87, 0x7A},  {88, 0x7B},  {100, 0x7C}, {101, 0x7D}, {102, 0x7E}, {156, 0x0D}, {157, 0x11},
    {181, 0x6F}, {183, 0x2C}, {184, 0x12}, {197, 0x13}, {199, 0x24}, {200, 0x26}, {201, 0x21},
    {203, 0x25}, {205, 0x27}, {207, 0x23}, {208, 0x28}, {209, 0x22}, {210, 0x2D}, {211, 0x2E},
    {219, 0x5B}, {220, 0x5C}, {221, 0x5D},
    // clang-format on
};

// Character keycodes (Latin-1) to virtual keys: US and German layouts' letters, digits, punctuation.
constexpr CodePair kCharacterKeys[] = {
    // clang-format off
    {'0', 0x30},  {'1', 0x31},  {'2', 0x32},  {'3', 0x33},  {'4', 0x34},  {'5', 0x35},  {'6', 0x36},
    {'7', 0x37},  {'8', 0x38},  {'9', 0x39},  {'a', 0x41},  {'b', 0x42},  {'c', 0x43},  {'d', 0x44},
    {'e', 0x45},  {'f', 0x46},  {'g', 0x47},  {'h', 0x48},  {'i', 0x49},  {'j', 0x4A},  {'k', 0x4B},
    {'l', 0x4C},  {'m', 0x4D},  {'n', 0x4E},  {'o', 0x4F},  {'p', 0x50},  {'q', 0x51},  {'r', 0x52},
    {'s', 0x53},  {'t', 0x54},  {'u', 0x55},  {'v', 0x56},  {'w', 0x57},  {'x', 0x58},  {'y', 0x59},
    {'z', 0x5A},  {';', 0xBA},  {'=', 0xBB},  {',', 0xBC},  {'-', 0xBD},  {'.', 0xBE},  {'/', 0xBF},
    {'`', 0xC0},  {'[', 0xDB},  {'\\', 0xDC}, {']', 0xDD},  {'\'', 0xDE}, {0xFC, 0xBA}, {'+', 0xBB},
    {'#', 0xBF},  {0xF6, 0xC0}, {0xDF, 0xDB}, {'^', 0xDC},  {0xB4, 0xDD}, {0xE4, 0xDE}, {'<', 0xE2},
    // clang-format on
};

constexpr std::array<uint8_t, 256> BuildLookup(const CodePair* pairs, size_t count) {
  std::array<uint8_t, 256> lookup{};
  for (size_t i = 0; i < count; ++i) lookup[static_cast<size_t>(pairs[i].from)] = pairs[i].virtualKey;
  return lookup;
}

constexpr std::array<uint8_t, 256> kByPosition = BuildLookup(kPositionKeys, std::size(kPositionKeys));
constexpr std::array<uint8_t, 256> kByCharacter = BuildLookup(kCharacterKeys, std::size(kCharacterKeys));

}  // namespace

bool KeyboardDeviceAvailable() {
  const char* value = std::getenv("KVN_NO_KEYBOARD_DEVICE");
  return value == nullptr || std::strcmp(value, "1") != 0;
}

void ReadVirtualKeys(uint8_t state[kKeyCount]) {
  if (ScriptActive() || State().headless || !State().videoStarted) {
    uint8_t keys[kKeyCount];
    ReadKeyboard(keys);
    std::memset(state, 0, kKeyCount);
    for (int code = 0; code < kKeyCount; ++code)
      if (keys[code] != 0 && kByPosition[static_cast<size_t>(code)] != 0)
        state[kByPosition[static_cast<size_t>(code)]] = 0x80;
    return;
  }
  std::memset(state, 0, kKeyCount);
  // Keys tapped before the last poll go by their position, as do the controller's.
  for (int code = 0; code < kKeyCount; ++code)
    if (LastPolledPresses().keys[code] != 0 && kByPosition[static_cast<size_t>(code)] != 0)
      state[kByPosition[static_cast<size_t>(code)]] = 0x80;
  SDL_PumpEvents();
  int count = 0;
  const Uint8* keys = SDL_GetKeyboardState(&count);
  for (int sdl = 0; sdl < count; ++sdl) {
    if (keys[sdl] == 0) continue;
    const SDL_Keycode keycode = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(sdl));
    uint8_t virtualKey = keycode > 0 && keycode < 256 ? kByCharacter[static_cast<size_t>(keycode)] : 0;
    if (virtualKey == 0) virtualKey = kByPosition[static_cast<size_t>(ScanCodeFromSdl(sdl))];
    if (virtualKey != 0) state[virtualKey] = 0x80;
  }
  uint8_t controllerKeys[kKeyCount] = {};
  AddControllerKeys(ReadControllers(), controllerKeys);
  for (int code = 0; code < kKeyCount; ++code)
    if (controllerKeys[code] != 0) state[kByPosition[static_cast<size_t>(code)]] = 0x80;
}

}  // namespace kvn::platform
