// The game tests' fixture: headless runtime in-process, hand-made maps and a fresh game state.
#include "tests/game/game_fixture.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include "game/game_state.h"
#include "game/program.h"
#include "runtime/app/settings.h"
#include "runtime/audio/sound_engine.h"

namespace zorvik::test {

// The size checks are ASSERTs inside a void helper, so a wrong size returns from SetMap alone and
// leaves TileMap partly written; the test itself goes on. Each character becomes one TileMap(x, y)
// entry, column first: '#' gives 1, '=' gives 2, and '.', ' ' or anything else gives 0.
void SetMap(const std::vector<std::string>& rows) {
  ASSERT_EQ(rows.size(), 15u);
  for (int y = 0; y < 15; ++y) {
    ASSERT_EQ(rows[y].size(), 20u) << "row " << y;
    for (int x = 0; x < 20; ++x) {
      const char c = rows[y][x];
      TileMap(x, y) = c == '#' ? 1 : c == '=' ? 2 : 0;
    }
  }
}

void SetOpenMap() {
  // Every row starts as a wall in columns 0 and 19 with floor between; the top and bottom rows are
  // then walls throughout, so the floor spans x 1 to 18 and y 1 to 13.
  std::vector<std::string> rows(15, "#..................#");
  rows.front() = rows.back() = std::string(20, '#');
  SetMap(rows);
}

// The arrays are dimensioned before anything else, because the FishState entries below are written
// into them.
void ResetGame() {
  DimHiScoreArrays();
  DimGameArrays();
  GameState = kStatePlaying;
  SoundOn = 0;
  Level = 1;
  PlayerScore = 0;
  Lives = 2;
  LevelComplete = 0;
  BonesCollected = 0;
  FishLeft = 3;
  for (int k = 0; k < 3; ++k) FishState(k) = 1;
  PenguinCount = 0;
  PenguinClock = 0;
  // Cell (10, 7) with zero offsets draws the dog at x 320, y 224, the start position the dog tests
  // count from.
  DogCellX = 10;
  DogCellY = 7;
  DogOffsetX = DogOffsetY = 0;
  DogDirection = kDown;
  DogMode = kDogStanding;
  DogFrame = 0;
  QueuedDirection = kNoDirection;
  WoofSound = 0;
  // 0 means the key is up; the tests use 1 for the first frame of a press and 2 for a held key.
  KeyUpState = KeyDownState = KeyLeftState = KeyRightState = KeyFishState = 0;
  KeySoundHeld = KeyStartHeld = KeyPauseHeld = 0;
  Temp = 0;
  OnlineOk = UploadedAny = 0;
}

std::string MusicPlaying() {
  if (!kvn::MusicIsRunning()) return "";
  const kvn::SampleHandle& piece = kvn::Sound().music.data;
  // Tells the pieces apart by length: a sample of more than ten seconds of frames at the output
  // rate is "music", and a shorter or missing one is "null".
  return piece != nullptr && piece->Frames() > 10 * kvn::kOutputRate ? "music" : "null";
}

bool SlotPlaying(int slot) {
  for (int buffer = 0; buffer < kvn::kSoundBuffersMax; ++buffer) {
    // A sound id is slot * 256 + buffer, so slot 10, buffer 2 is id 2562; each buffer of the slot
    // is checked.
    if (kvn::IsSoundPlaying(slot * 256 + buffer)) return true;
  }
  return false;
}

void GameTest::StartRuntime(const std::string& script) {
  // The player's own settings file stays out of the game's tests.
  setenv("XDG_CONFIG_HOME", tmp.File("config").c_str(), 1);
  ASSERT_TRUE(runtime.Start("AORB09_Zorvik", script, SetProjectSettings));
  // The directory changes only after the runtime has started, so the game's relative file names
  // resolve inside the temporary folder.
  ASSERT_EQ(chdir(tmp.path().c_str()), 0);
  // Reset last, so every test starts from the same globals whatever Start left in them.
  ResetGame();
}

void GameTest::CopyMedia() {
  // KVN_BINARY_DIR is pasted onto "/Media" as a string literal; the copy takes the whole tree of
  // the built media folder.
  std::filesystem::copy(KVN_BINARY_DIR "/Media", tmp.File("Media"), std::filesystem::copy_options::recursive);
}

void GameTest::EnterMedia() {
  CopyMedia();
  ASSERT_EQ(chdir(tmp.File("Media").c_str()), 0);
}

}  // namespace zorvik::test
