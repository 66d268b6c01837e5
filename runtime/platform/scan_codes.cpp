// The keyboard's scan-code numbering (the PC keyboard's set-1 codes, extended keys at 0x80 and up)
// for each SDL scancode. Keys without an entry report 0.
#include <SDL.h>

#include <array>

#include "runtime/platform/platform.h"

namespace kvn::platform {
namespace {

// One row of the table: an SDL scancode and the set-1 code reported for it. Rows may come in any
// order, since the lookup is indexed by the SDL value, not searched.
struct ScanCodePair {
  SDL_Scancode sdl;
  int code;
};

// Codes below 0x80 are the plain set-1 codes. Codes from 0x80 up are extended keys, several of
// them 0x80 plus a plain key's code: RCTRL is 128 + 29 = 157 (LCTRL's 29), KP_ENTER is 128 + 28 =
// 156 (RETURN's 28) and RALT is 128 + 56 = 184 (LALT's 56). Gaps such as 84 and 85 are codes that
// no SDL key is given.
constexpr ScanCodePair kScanCodes[] = {
    // clang-format off
    {SDL_SCANCODE_ESCAPE, 1},         {SDL_SCANCODE_1, 2},
    {SDL_SCANCODE_2, 3},              {SDL_SCANCODE_3, 4},
    {SDL_SCANCODE_4, 5},              {SDL_SCANCODE_5, 6},
    {SDL_SCANCODE_6, 7},              {SDL_SCANCODE_7, 8},
    {SDL_SCANCODE_8, 9},              {SDL_SCANCODE_9, 10},
    {SDL_SCANCODE_0, 11},             {SDL_SCANCODE_MINUS, 12},
    {SDL_SCANCODE_EQUALS, 13},        {SDL_SCANCODE_BACKSPACE, 14},
    {SDL_SCANCODE_TAB, 15},           {SDL_SCANCODE_Q, 16},
    {SDL_SCANCODE_W, 17},             {SDL_SCANCODE_E, 18},
    {SDL_SCANCODE_R, 19},             {SDL_SCANCODE_T, 20},
    {SDL_SCANCODE_Y, 21},             {SDL_SCANCODE_U, 22},
    {SDL_SCANCODE_I, 23},             {SDL_SCANCODE_O, 24},
    {SDL_SCANCODE_P, 25},             {SDL_SCANCODE_LEFTBRACKET, 26},
    {SDL_SCANCODE_RIGHTBRACKET, 27},  {SDL_SCANCODE_RETURN, 28},
    {SDL_SCANCODE_LCTRL, 29},         {SDL_SCANCODE_A, 30},
    {SDL_SCANCODE_S, 31},             {SDL_SCANCODE_D, 32},
    {SDL_SCANCODE_F, 33},             {SDL_SCANCODE_G, 34},
    {SDL_SCANCODE_H, 35},             {SDL_SCANCODE_J, 36},
    {SDL_SCANCODE_K, 37},             {SDL_SCANCODE_L, 38},
    {SDL_SCANCODE_SEMICOLON, 39},     {SDL_SCANCODE_APOSTROPHE, 40},
    {SDL_SCANCODE_GRAVE, 41},         {SDL_SCANCODE_LSHIFT, 42},
    {SDL_SCANCODE_BACKSLASH, 43},     {SDL_SCANCODE_Z, 44},
    {SDL_SCANCODE_X, 45},             {SDL_SCANCODE_C, 46},
    {SDL_SCANCODE_V, 47},             {SDL_SCANCODE_B, 48},
    {SDL_SCANCODE_N, 49},             {SDL_SCANCODE_M, 50},
    {SDL_SCANCODE_COMMA, 51},         {SDL_SCANCODE_PERIOD, 52},
    {SDL_SCANCODE_SLASH, 53},         {SDL_SCANCODE_RSHIFT, 54},
    {SDL_SCANCODE_KP_MULTIPLY, 55},   {SDL_SCANCODE_LALT, 56},
    {SDL_SCANCODE_SPACE, 57},         {SDL_SCANCODE_CAPSLOCK, 58},
    {SDL_SCANCODE_F1, 59},            {SDL_SCANCODE_F2, 60},
    {SDL_SCANCODE_F3, 61},            {SDL_SCANCODE_F4, 62},
    {SDL_SCANCODE_F5, 63},            {SDL_SCANCODE_F6, 64},
    {SDL_SCANCODE_F7, 65},            {SDL_SCANCODE_F8, 66},
    {SDL_SCANCODE_F9, 67},            {SDL_SCANCODE_F10, 68},
    {SDL_SCANCODE_NUMLOCKCLEAR, 69},  {SDL_SCANCODE_SCROLLLOCK, 70},
    {SDL_SCANCODE_KP_7, 71},          {SDL_SCANCODE_KP_8, 72},
    {SDL_SCANCODE_KP_9, 73},          {SDL_SCANCODE_KP_MINUS, 74},
    {SDL_SCANCODE_KP_4, 75},          {SDL_SCANCODE_KP_5, 76},
    {SDL_SCANCODE_KP_6, 77},          {SDL_SCANCODE_KP_PLUS, 78},
    {SDL_SCANCODE_KP_1, 79},          {SDL_SCANCODE_KP_2, 80},
    {SDL_SCANCODE_KP_3, 81},          {SDL_SCANCODE_KP_0, 82},
    {SDL_SCANCODE_KP_PERIOD, 83},     {SDL_SCANCODE_NONUSBACKSLASH, 86},
    {SDL_SCANCODE_F11, 87},           {SDL_SCANCODE_F12, 88},
    {SDL_SCANCODE_F13, 100},          {SDL_SCANCODE_F14, 101},
    {SDL_SCANCODE_F15, 102},          {SDL_SCANCODE_INTERNATIONAL2, 112},
    {SDL_SCANCODE_INTERNATIONAL1, 115}, {SDL_SCANCODE_INTERNATIONAL4, 121},
    {SDL_SCANCODE_INTERNATIONAL5, 123}, {SDL_SCANCODE_INTERNATIONAL3, 125},
    {SDL_SCANCODE_KP_EQUALS, 141},    {SDL_SCANCODE_AUDIOPREV, 144},
    {SDL_SCANCODE_AUDIONEXT, 153},    {SDL_SCANCODE_KP_ENTER, 156},
    {SDL_SCANCODE_RCTRL, 157},        {SDL_SCANCODE_MUTE, 160},
    {SDL_SCANCODE_CALCULATOR, 161},   {SDL_SCANCODE_AUDIOPLAY, 162},
    {SDL_SCANCODE_AUDIOSTOP, 164},    {SDL_SCANCODE_VOLUMEDOWN, 174},
    {SDL_SCANCODE_VOLUMEUP, 176},     {SDL_SCANCODE_AC_HOME, 178},
    {SDL_SCANCODE_KP_COMMA, 179},     {SDL_SCANCODE_KP_DIVIDE, 181},
    {SDL_SCANCODE_PRINTSCREEN, 183},  {SDL_SCANCODE_RALT, 184},
    {SDL_SCANCODE_PAUSE, 197},        {SDL_SCANCODE_HOME, 199},
    {SDL_SCANCODE_UP, 200},           {SDL_SCANCODE_PAGEUP, 201},
    {SDL_SCANCODE_LEFT, 203},         {SDL_SCANCODE_RIGHT, 205},
    {SDL_SCANCODE_END, 207},          {SDL_SCANCODE_DOWN, 208},
    {SDL_SCANCODE_PAGEDOWN, 209},     {SDL_SCANCODE_INSERT, 210},
    {SDL_SCANCODE_DELETE, 211},       {SDL_SCANCODE_LGUI, 219},
    {SDL_SCANCODE_RGUI, 220},         {SDL_SCANCODE_APPLICATION, 221},
    {SDL_SCANCODE_POWER, 222},        {SDL_SCANCODE_SLEEP, 223},
    {SDL_SCANCODE_AC_SEARCH, 229},    {SDL_SCANCODE_AC_BOOKMARKS, 230},
    {SDL_SCANCODE_AC_REFRESH, 231},   {SDL_SCANCODE_AC_STOP, 232},
    {SDL_SCANCODE_AC_FORWARD, 233},   {SDL_SCANCODE_AC_BACK, 234},
    {SDL_SCANCODE_COMPUTER, 235},     {SDL_SCANCODE_MAIL, 236},
    // clang-format on
    {SDL_SCANCODE_MEDIASELECT, 237},
};

// Spreads the table over an array indexed by SDL scancode. The value-initialised array starts as
// all zeros, so every key without a row reports 0, and a key listed twice takes its later row's
// code. A row whose SDL value lay at or past SDL_NUM_SCANCODES would index past the end, which
// constant evaluation rejects, so such a row stops the build instead of writing out of bounds.
constexpr std::array<int, SDL_NUM_SCANCODES> BuildLookup() {
  std::array<int, SDL_NUM_SCANCODES> lookup{};
  for (const ScanCodePair& pair : kScanCodes) lookup[pair.sdl] = pair.code;
  return lookup;
}

// Built once, by the compiler: each lookup afterwards is a single array index, with no search over
// the rows.
constexpr std::array<int, SDL_NUM_SCANCODES> kLookup = BuildLookup();

}  // namespace

// Any int may arrive. A negative value, or one at or past SDL_NUM_SCANCODES, gives 0, the same
// answer as a key with no row, so callers cannot tell the two apart. For example, SDL_SCANCODE_UP
// gives 200, which is kUp in scan_codes.h, while SDL_SCANCODE_F16 has no row and gives 0.
int ScanCodeFromSdl(int sdlScancode) {
  return sdlScancode >= 0 && sdlScancode < SDL_NUM_SCANCODES ? kLookup[static_cast<size_t>(sdlScancode)] : 0;
}

}  // namespace kvn::platform
