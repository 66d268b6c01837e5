// PauseGame: a black screen with the score and the key legend until key 0 or key 1; GameOver:
// silence, the "GAME OVER" banner for 60 frames, then the name entry when the score beats the
// lowest local row.
#include "game/pause_game_over.h"

#include "game/game_state.h"
#include "game/hiscore_table.h"
#include "game/rendering.h"
#include "runtime/app/app.h"
#include "runtime/audio/audio.h"
#include "runtime/gfx/gfx.h"
#include "runtime/input/input.h"

namespace zorvik {

void PaintKeyLegend() {
  kvn::PrintText("[5] SOUND", 496, 432, 0);
  // The grey half-transparent bar covers x 496 to 640 and y 432 to 448, the "[5] SOUND" line.
  if (SoundOn == 0) HalfTransparentQuad(496, 432, 640, 448, kSoundOffGrey);
  kvn::PrintText("[0] PAUSE", 496, 448, 0);
  kvn::PrintText("[1] QUIT ", 496, 464, 0);
}

void PauseKeys() {
  // The code waits for key 1 to be released before leaving for the title. Setting Temp to 0 ends
  // PauseGame's loop.
  if (kvn::KeyState(kScanKey1) != 0) {
    while (kvn::KeyState(kScanKey1) != 0) {
    }
    GameState = kStateTitle;
    Temp = 0;
  }
  if (kvn::KeyState(kScanKey0) != 0) {
    // While KeyPauseHeld is 1, a held key 0 does nothing. The flag drops to 0 only on a frame when
    // the key is up, so resuming needs a fresh press.
    if (KeyPauseHeld == 0) {
      Temp = 0;
      while (kvn::KeyState(kScanKey0) != 0) {
      }
    }
    KeyPauseHeld = 1;
  } else {
    KeyPauseHeld = 0;
  }
  if (kvn::KeyState(kScanKey5) != 0) {
    // After the wait the key is up, so on the next frame KeySoundHeld returns to 0 and the next
    // press toggles again.
    while (kvn::KeyState(kScanKey5) != 0) {
    }
    if (KeySoundHeld == 0) {
      if (SoundOn != 0) {
        SoundOn = 0;
        kvn::StopAllSounds();
        // Playing and then stopping "null.mp3" is how the music is silenced.
        kvn::PlayMusic("null.mp3", 1);
        kvn::StopMusic();
      } else {
        SoundOn = 1;
      }
    }
    KeySoundHeld = 1;
  } else {
    KeySoundHeld = 0;
  }
}

void PaintPause() {
  ColourQuad(0, 0, 640, 480, kBlack);
  kvn::PrintText("PAUSE", 280, 208, 0);
  kvn::PrintText("SCORE", 280, 240, 0);
  const kvn::RtString score(PlayerScore);
  kvn::PrintText(score, 320 - 8.0 * score.length, 256, 0);
  PaintKeyLegend();
}

double PauseGame() {
  kvn::ShowMousePointer(1);
  // The loop runs while Temp stays 1; PauseKeys sets it to 0 on key 0 or key 1.
  while (Temp == 1) {
    PauseKeys();
    PaintPause();
    kvn::PresentFrame();
  }
  // Music restarts whenever sound is on, after quitting with key 1 as well as after resuming.
  if (SoundOn == 1) kvn::PlayMusic("music.mp3", 1);
  kvn::ShowMousePointer(0);
  return 0;
}

void PaintGameOver() {
  RedBand();
  kvn::PrintText("GAME OVER", 248, 224, 0);
  kvn::PrintText("SAD PUPPY", 248, 240, 0);
}

double GameOver() {
  if (GameState != kStateGameOver) return 0;
  kvn::PlayMusic("null.mp3", 0);
  kvn::StopMusic();
  kvn::StopAllSounds();
  PaintGameOver();
  for (int frame = 0; frame < 60; ++frame) kvn::PresentFrame();
  // HiScores(0) is the lowest row. A score equal to it does not qualify: with 1000 lowest, a score
  // of 1000 gets no entry.
  if (HiScores(0) < PlayerScore) NewHiScore();
  GameState = kStateTitle;
  return 0;
}

}  // namespace zorvik
