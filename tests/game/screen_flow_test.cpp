// The screens run whole under scripted keys, counted in presented frames: the title's start and
// sound keys and the new game it sets up, play's pause with the pause screen's waits, sound key
// and resume, game over with its hiscore check, and a level that ends in the frame of a throw.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "game/game_state.h"
#include "game/gameplay.h"
#include "game/hiscore_table.h"
#include "game/level_setup.h"
#include "game/pause_game_over.h"
#include "game/title_screen.h"
#include "runtime/app/callbacks.h"
#include "runtime/app/frame.h"
#include "runtime/audio/audio_lifecycle.h"
#include "runtime/input/input_lifecycle.h"
#include "tests/game/game_fixture.h"

namespace zorvik::test {
namespace {

// What the program was doing whenever a scripted event was taken from the message queue, also in
// the middle of a screen that has not returned yet: the runtime calls "KVN_WIN32_MSG" before it
// takes each message.
struct Seen {
  int frames;
  double soundOn;
  std::string music;
  bool pointer;
  bool operator==(const Seen&) const = default;
};
void PrintTo(const Seen& s, std::ostream* out) {
  *out << "{frames " << s.frames << ", sound " << s.soundOn << ", music \"" << s.music << "\", pointer " << s.pointer
       << "}";
}
std::vector<Seen> seen;
int64_t firstFrame = 0;
// Frames presented since the test started its runtime.
int Frames() { return static_cast<int>(kvn::PresentedFrames() - firstFrame); }
double RecordSeen() {
  seen.push_back({Frames(), SoundOn, MusicPlaying(), kvn::MousePointerShown()});
  return 0;
}
const kvn::ScriptFunctionEntry kRecordSeen[] = {{RecordSeen, "KVN_WIN32_MSG"}, {nullptr, nullptr}};

class Flow : public GameTest {
 protected:
  void SetUp() override {}
  void TearDown() override { kvn::SetScriptFunctionTable(nullptr); }
  // The script closes the window long after every screen here should have returned: a screen that
  // waits for ever ends the program, and with it the test, as a failure.
  void Start(const std::string& script) {
    StartRuntime(script + "400 close\n");
    EnterMedia();
    SetOpenMap();
    kvn::SetScriptFunctionTable(kRecordSeen);
    seen.clear();
    firstFrame = kvn::PresentedFrames();
  }
};

TEST_F(Flow, TitleKeysStartOnAFreshPressAndSwitchSoundOncePerPress) {
  Start("0 key 2 down\n3 key 2 up\n5 key 6 down\n8 key 6 up\n10 key 6 down\n12 key 6 up\n14 key 2 down\n");
  GameState = kStateTitle;
  SoundOn = 1;
  KeyStartHeld = 1;  // left by the press that started the previous game
  kvn::PlayMusic("music.mp3", 1);
  struct Expected {
    int frame;
    double gameState, soundOn;
    const char* music;
  };
  const Expected expected[] = {
      {0, 0, 1, "music"}, {2, 0, 1, "music"},  // key 1 held over from before starts nothing
      {5, 0, 0, ""},      {7, 0, 0, ""},       // key 5 switches sound off once, and the music with it
      {10, 0, 1, ""},     {11, 0, 1, ""},      // switched on: no music yet
      {13, 0, 1, ""},     {14, 1, 1, ""}};     // key 1 pressed afresh starts a game
  size_t next = 0;
  for (int frame = 0; frame <= 14; ++frame) {
    kvn::PresentFrame();
    TitleKeys();
    if (next < std::size(expected) && expected[next].frame == frame) {
      EXPECT_EQ(GameState, expected[next].gameState) << "frame " << frame;
      EXPECT_EQ(SoundOn, expected[next].soundOn) << "frame " << frame;
      EXPECT_EQ(MusicPlaying(), expected[next].music) << "frame " << frame;
      ++next;
    }
  }
  EXPECT_EQ(next, std::size(expected));
}

TEST_F(Flow, KeysTappedWithinOneFrameCountOnce) {
  // Key 5 and then key 1 go down and up again between two frames, as a quick tap does.
  Start("2 key 6 down\n2 key 6 up\n4 key 2 down\n4 key 2 up\n");
  GameState = kStateTitle;
  SoundOn = 1;
  KeyStartHeld = 0;
  const double expected[][2] = {{0, 1}, {0, 1}, {0, 0}, {0, 0}, {1, 0}};  // GameState, SoundOn by frame
  for (int frame = 0; frame < static_cast<int>(std::size(expected)); ++frame) {
    kvn::PresentFrame();
    TitleKeys();
    EXPECT_EQ(GameState, expected[frame][0]) << "frame " << frame;
    EXPECT_EQ(SoundOn, expected[frame][1]) << "frame " << frame;
  }
}

TEST_F(Flow, TitleScreenWaitsForKey1ToBeReleasedAndSetsUpANewGame) {
  // The first title: key 1 already down starts at once. The second: key 1 must be seen up first.
  Start("0 key 2 down\n4 key 2 up\n9 key 2 down\n11 key 2 up\n");
  struct Case {
    double soundOn;
    int framesAfter;  // presented frames when TitleScreen returns
    const char* music;
  };
  // First: the entry frame, the frame of the press, then frames 2 to 4 until the release is seen.
  // Second: entry at 5, key 1 seen up at 5, pressed at 9 (frame 10 presents it), released at 11.
  const Case cases[] = {{0, 5, ""}, {1, 12, "music"}};
  for (const Case& c : cases) {
    GameState = kStateTitle;
    SoundOn = c.soundOn;
    PlayerScore = 990;
    Level = 4;
    Lives = 0;
    LevelComplete = 1;
    BonesCollected = 12;
    WoofSound = 3;
    kvn::ShowMousePointer(0);
    kvn::PlayMusic("music.mp3", 1);
    TitleScreen();
    EXPECT_EQ(Frames(), c.framesAfter) << c.soundOn;
    EXPECT_EQ(GameState, kStateLevelSetUp);
    EXPECT_EQ(MusicPlaying(), c.music) << c.soundOn;
    EXPECT_FALSE(kvn::MousePointerShown());
    EXPECT_EQ(PlayerScore, 0);
    EXPECT_EQ(Level, 1);
    EXPECT_EQ(Lives, 2);
    EXPECT_EQ(LevelComplete, 0);
    EXPECT_EQ(BonesCollected, 0);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(BoneActive(i), 1) << i;
    EXPECT_EQ(WoofSound, 3) << "the bark cycle carries on from game to game";
  }
  // While the title shows, as key 1 went down and up: the pointer shown, and silence once the
  // entry's first frame is presented (in that frame the silencing piece still plays).
  const Seen inside[] = {{1, 0, "null", true}, {5, 0, "", true}, {10, 1, "", true}, {12, 1, "", true}};
  EXPECT_EQ(seen, std::vector<Seen>(std::begin(inside), std::end(inside)));
}

TEST_F(Flow, PauseHoldsPlayUntilKey0AndResumesTheMusicOnlyWithSoundOn) {
  Start(
      "1 key 11 down\n3 key 11 up\n"    // pause (key 0)
      "5 key 6 down\n8 key 6 up\n"      // key 5 on the pause screen: sound off
      "10 key 11 down\n12 key 11 up\n"  // resume in silence
      "14 key 6 down\n17 key 6 up\n"    // key 5 held in play: sound on once, the music starts
      "19 key 11 down\n20 key 11 up\n"  // pause
      "22 key 11 down\n23 key 11 up\n"  // resume: the music starts again
      "25 key 6 down\n27 key 6 up\n"    // key 5 in play: sound and music off
      "29 key 11 down\n30 key 11 up\n"  // pause
      "31 key 6 down\n32 key 6 up\n"    // sound on on the pause screen: no music yet
      "34 key 2 down\n37 key 2 up\n");  // key 1 held on the pause screen: to the title
  SoundOn = 1;
  kvn::PlayMusic("music.mp3", 1);
  kvn::ShowMousePointer(0);
  // After each play frame: the frames presented so far, GameState, SoundOn and the music. A wait
  // for a key polls it without presenting frames on the pause screen, and with frames in play, so
  // the script's frames run ahead of the presented ones after every wait on the pause screen.
  struct Expected {
    int frames;
    double gameState, soundOn;
    const char* music;
  };
  const Expected expected[] = {{1, 2, 1, "music"},
                               {2, 2, 1, "music"},
                               {13, 2, 0, ""},  // paused in frame 2 until frame 12: sound off, resumed
                                                // with no music
                               {14, 2, 0, ""},
                               {15, 2, 0, ""},
                               {16, 2, 1, "music"},
                               {17, 2, 1, "music"},
                               {18, 2, 1, "music"},
                               {19, 2, 1, "music"},
                               {20, 2, 1, "music"},
                               {25, 2, 1, "music"},  // paused in frame 20 until frame 24, resumed with
                                                     // the music from its start
                               {26, 2, 1, "music"},
                               {27, 2, 0, ""},
                               {28, 2, 0, ""},
                               {29, 2, 0, ""},
                               {30, 2, 0, ""},
                               {37, 0, 1, "music"}};  // paused in frame 30, sound on, key 1 held froze the pause screen
                                                      // until its release; the pause ends with the music
  size_t next = 0;
  while (GameState == kStatePlaying && next < std::size(expected)) {
    PlayFrame();
    const Expected& e = expected[next++];
    EXPECT_EQ(Frames(), e.frames) << "play frame " << next;
    EXPECT_EQ(GameState, e.gameState) << "play frame " << next;
    EXPECT_EQ(SoundOn, e.soundOn) << "play frame " << next;
    EXPECT_EQ(MusicPlaying(), e.music) << "play frame " << next;
    EXPECT_FALSE(kvn::MousePointerShown()) << "play frame " << next;
  }
  EXPECT_EQ(next, std::size(expected));
  EXPECT_EQ(GameState, kStateTitle);

  // Inside the pause screen, as each scripted key arrived: silence from the moment key 0 is seen,
  // the pointer shown, and no music started by switching sound on until the pause ends. A key's
  // release that the pause screen waits for arrives inside that wait, before the key acts.
  const Seen inside[] = {{2, 1, "music", false},  {4, 1, "null", false},  // key 0 in play: silence once it is seen
                         {6, 1, "null", true},    {6, 1, "null", true},  // key 5 on the pause screen, the pointer shown
                         {11, 0, "", true},       {11, 0, "", true},     // key 0: resume (sound was switched off)
                         {15, 0, "", false},      {18, 1, "music", false},  // key 5 in play
                         {20, 1, "music", false}, {21, 1, "null", false},   // key 0 in play
                         {23, 1, "null", true},   {23, 1, "null", true},    // key 0: resume
                         {26, 1, "music", false}, {28, 0, "", false},       // key 5 in play
                         {30, 0, "", false},      {31, 0, "null", false},   // key 0 in play
                         {32, 0, "null", true},   {32, 0, "null", true},    // key 5 on the pause screen
                         {35, 1, "null", true},   {35, 1, "null", true}};   // key 1 held: sound on, but no music yet
  EXPECT_EQ(seen, std::vector<Seen>(std::begin(inside), std::end(inside)));
}

TEST_F(Flow, QuitGoesToGameOverWhichOpensTheNameEntryOnlyAboveTheLowestRow) {
  // "XY" is typed during the second banner, before the name entry opens: it is not part of the name.
  // Key 5 is held down over key 1's press and release: the rest of the quit frame still runs, so
  // sound is switched on.
  Start("1 key 2 down\n1 key 6 down\n3 key 2 up\n5 key 6 up\n70 text XY\n126 key 28 down\n128 key 28 up\n");
  SetDefaultHiScores();
  // GameOver does nothing unless GameState is 3.
  GameOver();
  EXPECT_EQ(Frames(), 0);
  EXPECT_EQ(GameState, kStatePlaying);

  // Key 1 in play: its release is waited for with frames, then the frame runs on to its end.
  MainGame();
  EXPECT_EQ(Frames(), 5);
  EXPECT_EQ(GameState, kStateGameOver);
  EXPECT_EQ(SoundOn, 1);

  struct Case {
    double score;
    int framesAfter;
    double lowestRow;
  };
  // Equal to the lowest row: the banner's 60 frames only. One point more: the name entry follows
  // (its first frame, Enter typed in the second, two frames until its release).
  const Case cases[] = {{1000, 65, 1000}, {1001, 129, 1001}};
  for (const Case& c : cases) {
    GameState = kStateGameOver;
    PlayerScore = c.score;
    kvn::PlayMusic("music.mp3", 1);
    GameOver();
    EXPECT_EQ(Frames(), c.framesAfter) << c.score;
    EXPECT_EQ(GameState, kStateTitle);
    EXPECT_EQ(MusicPlaying(), "");
    EXPECT_EQ(HiScores(0), c.lowestRow) << c.score;
    EXPECT_EQ(HiScores(1), 2000);
    EXPECT_EQ(HiScoreNames(0), "BRISKWELL");
  }
}

TEST_F(Flow, LevelEndsInTheFrameOfAThrowAndTheNextLevelIsSetUp) {
  Start("");
  Level = 1;
  Lives = 1;
  PlayerScore = 500;
  FishLeft = 2;
  WoofSound = 2;
  BonesCollected = 31;
  BoneCellX(31) = 10;
  BoneCellY(31) = 7;
  BoneActive(31) = 1;
  PenguinCount = 1;
  PenguinActive(0) = 1;
  PenguinCellX(0) = PenguinHomeX(0) = 10;
  PenguinCellY(0) = PenguinHomeY(0) = 8;
  PenguinOffsetY(0) = -30;
  PenguinDirection(0) = kUp;
  PlayFrame();
  // The 32nd bone and the throw in one frame: the completion overlay for 60 frames, then the frame.
  EXPECT_EQ(Frames(), 61);
  EXPECT_EQ(DogMode, kDogThrown);
  EXPECT_EQ(PlayerScore, 500 + 320 + 2000);
  EXPECT_EQ(Lives, 1);
  EXPECT_EQ(GameState, kStateLevelSetUp);
  EXPECT_EQ(Level, 2);
  EXPECT_EQ(LevelComplete, 0);
  EXPECT_EQ(BonesCollected, 0);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(BoneActive(i), 1) << i;

  // The next level's set-up discards the throw; it leaves the bones and the bark cycle alone.
  BoneActive(5) = 0;
  BonesCollected = 1;
  NewGameInit();
  EXPECT_EQ(Frames(), 121);
  EXPECT_EQ(GameState, kStatePlaying);
  EXPECT_EQ(DogMode, kDogStanding);
  EXPECT_EQ(PenguinCount, 5);
  EXPECT_EQ(BoneActive(5), 0);
  EXPECT_EQ(BonesCollected, 1);
  EXPECT_EQ(WoofSound, 2);
}

}  // namespace
}  // namespace zorvik::test
