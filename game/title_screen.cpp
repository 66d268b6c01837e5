// TitleScreen: silence on entry, then frames until key 1 is pressed (after being seen released),
// then the new game's score, level, lives, music and bones.
#include "game/title_screen.h"

#include "game/game_state.h"
#include "game/level_setup.h"
#include "game/pause_game_over.h"
#include "game/rendering.h"
#include "runtime/app/app.h"
#include "runtime/audio/audio.h"
#include "runtime/gfx/gfx.h"
#include "runtime/input/input.h"

namespace zorvik {

namespace {

// The rules and keys under the tables, centred on x 320 by the 16-pixel character cell.
struct CentredLine {
  const char* text;
  double y;
};
constexpr CentredLine kRules[] = {{"COLLECT ALL BONES", 336},
                                  {"AVOID PENGUINS THROWING YOU", 352},
                                  {"USE FISH TO DISTRACT PENGUINS", 368},
                                  {"[W]/[A]/[S]/[D] UP/LEFT/DOWN/RIGHT", 400},
                                  {"[SPACE] DROP FISH", 416},
                                  {"[1] START", 448}};

void PrintCentred(const kvn::RtString& text, double y) { kvn::PrintText(text, 320 - 8.0 * text.length, y, 0); }
// Centred by the text's measured width with kerning 1.
void PrintKerned(const kvn::RtString& text, double y) { kvn::PrintText(text, 320 - kvn::TextWidth(text, 1) / 2, y, 1); }
void PrintRightAligned(const kvn::RtString& text, double right, double y) {
  kvn::PrintText(text, right - 16.0 * text.length, y, 0);
}
// A name column is as wide as the placeholder row "----------": a longer name (from a table some
// server sent, or an edited hiscore file) is drawn cut to it rather than over its score. The
// stored name stays whole.
constexpr uint32_t kNameColumnCharacters = 10;
void PrintName(const kvn::RtString& name, double x, double y) {
  kvn::PrintText(name.length > kNameColumnCharacters ? kvn::Substring(name, 0, kNameColumnCharacters) : name, x, y, 0);
}

}  // namespace

void TitleKeys() {
  if (kvn::KeyState(kScanKey1) != 0) {
    if (KeyStartHeld == 0) GameState = kStateLevelSetUp;
    KeyStartHeld = 1;
  } else {
    KeyStartHeld = 0;
  }
  const bool soundKey = kvn::KeyState(kScanKey5) != 0;
  if (soundKey && KeySoundHeld == 0) {
    if (SoundOn != 0) {
      SoundOn = 0;
      kvn::StopAllSounds();
      kvn::StopMusic();
    } else {
      SoundOn = 1;
    }
  }
  KeySoundHeld = soundKey ? 1 : 0;
}

void PaintTitle() {
  ColourQuad(0, 0, 640, 480, kBlack);
  PrintCentred("BRISKWELL", 0);
  PrintCentred("ORB #09", 16);
  PrintKerned("ZORVIK", 48);
  PrintCentred("GRAPHICS: OSRIC QUILLAN", 80);
  PrintKerned("MARIT DOVRE as the voice of the PENGUINS", 96);
  kvn::PrintText("HISCORE(LOCAL)", 16, 128, 0);
  kvn::PrintText("HISCORE(GLOBAL)", 336, 128, 0);
  for (double i = 0; i <= 9; ++i) {
    const double y = (8 - i) * 16 + 176;
    PrintName(HiScoreNames(i), 16, y);
    PrintRightAligned(kvn::RtString(HiScores(i)), 304, y);
    PrintName(OnlineNames(i), 336, y);
    PrintRightAligned(kvn::RtString(OnlineScores(i)), 624, y);
  }
  for (const CentredLine& line : kRules) PrintCentred(line.text, line.y);
  // The legend right-aligned at 640: each of its lines is nine characters, so it starts at 496.
  PaintKeyLegend();
}

double TitleScreen() {
  kvn::ShowMousePointer(1);
  kvn::PlayMusic("null.mp3", 0);
  kvn::PresentFrame();
  kvn::StopAllSounds();
  kvn::StopMusic();
  while (GameState == kStateTitle) {
    TitleKeys();
    PaintTitle();
    kvn::PresentFrame();
  }
  while (kvn::KeyState(kScanKey1) != 0) kvn::PresentFrame();
  kvn::ShowMousePointer(0);
  PlayerScore = 0;
  Level = 1;
  Lives = 2;
  LevelComplete = 0;
  if (SoundOn == 1) kvn::PlayMusic("music.mp3", 1);
  InitBones();
  return 0;
}

}  // namespace zorvik
