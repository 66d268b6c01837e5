// A game on Kelvane in one file: a 640 by 480 window, a ball that the arrow keys move, a sound when
// Space is pressed, Escape to quit. The media are in media/ beside the program.
#include <algorithm>

#include "runtime/kelvane.h"

namespace {

constexpr double kSpace = 57, kLeft = 203, kRight = 205, kUp = 200, kDown = 208;
constexpr double kBall = 1, kBlip = 1;

// Written before the runtime starts: the window and the frame rate.
void Settings() {
  kvn::ProjectSettings().screenWidth = 640;
  kvn::ProjectSettings().screenHeight = 480;
  kvn::ProjectSettings().frameRate = 60;
  kvn::AppId() = "Kelvane template";
}

// Each operation sets LastError; a medium that did not load ends the program with a message.
void EndUnlessLoaded(const char* file) {
  if (kvn::LastError().code == kvn::kErrorSuccess) return;
  kvn::StandardErrorText(kvn::RtString("cannot load media/") + file + ": " + kvn::ErrorText() + "\n");
  kvn::EndProgram();
}

// The game: load the media, then one pass of this loop per frame until the window closes.
double Main() {
  kvn::SetCurrentDir("media");  // the runtime starts in the program's folder
  kvn::LoadSprite("ball.png", kBall);
  EndUnlessLoaded("ball.png");
  kvn::LoadSound("blip.wav", kBlip, 2);
  EndUnlessLoaded("blip.wav");
  kvn::SetClearColour(0x403020);  // 0xBBGGRR: dark blue
  double x = 304, y = 224;
  bool spaceWasDown = false;
  for (;;) {
    x = std::clamp(x + 4 * (kvn::KeyState(kRight) - kvn::KeyState(kLeft)), 0.0, 640.0 - 32);
    y = std::clamp(y + 4 * (kvn::KeyState(kDown) - kvn::KeyState(kUp)), 0.0, 480.0 - 32);
    const bool spaceDown = kvn::KeyState(kSpace) != 0;
    if (spaceDown && !spaceWasDown) kvn::PlaySound(kBlip, (x - 320) / 320, 1);
    spaceWasDown = spaceDown;
    kvn::DrawSprite(kBall, x, y);
    kvn::PrintText("ARROWS MOVE, SPACE SOUNDS, ESCAPE QUITS", 16, 16, 0);
    kvn::PresentFrame();
  }
}

}  // namespace

int main(int argc, char** argv) {
  static const kvn::ProgramDefinition program{Settings, Main, nullptr};
  return kvn::ProgramEntry(argc, argv, program);
}
