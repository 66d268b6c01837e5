// Music on the headless engine and the virtual clock: the loop rule (restart after max(length,
// 500 ms)), the pause shift, MusicIsRunning, the volume scale, missing and undecodable files, and
// MP3 decoding.
#include <filesystem>

#include "runtime/platform/automation.h"
#include "tests/audio/audio_fixtures.h"

namespace kvn::test {
namespace {

class Music : public SoundEngineTest {
 protected:
  void TearDown() override {
    StopMusic();
    SoundEngineTest::TearDown();
  }

  // Brings the mixer up to the clock, runs the frame's loop check, and tells whether the piece was
  // just restarted from its beginning.
  bool LoopCheckRestarts() {
    platform::PumpAudio();
    MusicLoopCheck();
    return Sound().music.playing && Sound().music.position == 0;
  }

  std::string shortPiece = Write("short.wav", ToneWav(0.3));
  std::string longPiece = Write("long.wav", ToneWav(0.8));
};

TEST_F(Music, LoopRestartsAfterTheLengthButNotBefore500Ms) {
  struct Case {
    const std::string* file;
    int periodMs;
  };
  const Case cases[] = {{&shortPiece, 500}, {&longPiece, 800}};
  for (const Case& c : cases) {
    PlayMusic(c.file->c_str(), 1);
    ASSERT_EQ(LastError().code, 0);
    for (int round = 0; round < 3; ++round) {
      platform::SleepMs(c.periodMs - 1);
      EXPECT_FALSE(LoopCheckRestarts()) << c.periodMs << " round " << round;
      EXPECT_TRUE(MusicIsRunning()) << c.periodMs << " round " << round;
      platform::SleepMs(1);
      EXPECT_TRUE(LoopCheckRestarts()) << c.periodMs << " round " << round;
    }
  }
}

TEST_F(Music, PauseMovesTheNextRestartByItsLength) {
  PlayMusic(shortPiece.c_str(), 1);
  platform::SleepMs(100);
  PauseMusic(1);
  PauseMusic(1);  // a second pause changes nothing
  platform::SleepMs(1000);
  EXPECT_FALSE(LoopCheckRestarts());  // past the old restart time, but paused
  EXPECT_EQ(LevelDb(Mix(100), 0), -INFINITY);
  platform::SleepMs(1000);
  PauseMusic(0);
  EXPECT_GT(LevelDb(Mix(100), 0), -10);  // resumed where it was held
  platform::SleepMs(399);                // 2499 ms after the start
  EXPECT_FALSE(LoopCheckRestarts());
  platform::SleepMs(1);
  EXPECT_TRUE(LoopCheckRestarts());
}

TEST_F(Music, IsRunningUntilTheEndOrThroughTheWholeLoop) {
  PlayMusic(shortPiece.c_str(), 0);
  platform::SleepMs(290);
  EXPECT_TRUE(MusicIsRunning());
  platform::SleepMs(20);
  EXPECT_FALSE(MusicIsRunning());
  platform::SleepMs(1000);
  EXPECT_FALSE(LoopCheckRestarts());  // not looping

  PlayMusic(shortPiece.c_str(), 1);
  platform::SleepMs(450);  // the sound has ended, the loop time has not
  platform::PumpAudio();
  EXPECT_EQ(LevelDb(Mix(100), 0), -INFINITY);
  EXPECT_TRUE(MusicIsRunning());
  StopMusic();
  EXPECT_FALSE(MusicIsRunning());
}

TEST_F(Music, VolumeScaleAndStop) {
  const std::string piece = Write("piece.wav", ToneWav(2.0));
  PlayMusic(piece.c_str(), 0);
  const double full = LevelDb(Mix(4400), 0);
  EXPECT_NEAR(full, -3.01, 0.01);
  SetMusicVolume(0.5);
  EXPECT_NEAR(LevelDb(Mix(4400), 0) - full, -6.02, 0.01);
  SetMusicVolume(0);
  EXPECT_EQ(LevelDb(Mix(4400), 0), -INFINITY);
  // A new piece starts at normal volume; a volume set afterwards applies to it.
  PlayMusic(piece.c_str(), 0);
  EXPECT_NEAR(LevelDb(Mix(4400), 0), full, 0.01);
  SetMusicVolume(0.5);
  EXPECT_NEAR(LevelDb(Mix(4400), 0) - full, -6.02, 0.01);
  RestartMusic();
  EXPECT_EQ(Sound().music.position, 0u);
  StopMusic();
  EXPECT_EQ(Mix(100), std::vector<int16_t>(200, 0));
}

TEST_F(Music, MissingFileStopsTheMusicWithCode3) {
  PlayMusic(shortPiece.c_str(), 1);
  PlayMusic(tmp.File("missing.mp3").c_str(), 1);
  EXPECT_EQ(LastError().code, kErrorNoSuchFile);
  EXPECT_FALSE(MusicIsRunning());
  EXPECT_EQ(Mix(100), std::vector<int16_t>(200, 0));
  // A name longer than the 1024 bytes of room is not found either.
  PlayMusic(std::string(2000, 'a').c_str(), 0);
  EXPECT_EQ(LastError().code, kErrorNoSuchFile);
}

TEST_F(Music, UndecodableFilePlaysNothingAndReportsNothing) {
  const std::string files[] = {Write("text.mp3", std::string(5000, 'z')),
                               Write("broken.wav", Riff(Chunk("fmt ", FmtBody(1, 22050, 16)))), Write("empty.mp3", "")};
  for (const std::string& file : files) {
    PlayMusic(file.c_str(), 0);
    EXPECT_EQ(LastError().code, 0) << file;
    EXPECT_FALSE(MusicIsRunning()) << file;
    EXPECT_EQ(Mix(100), std::vector<int16_t>(200, 0)) << file;
    // Looping, it still keeps the shortest loop time.
    PlayMusic(file.c_str(), 1);
    EXPECT_TRUE(MusicIsRunning()) << file;
    platform::SleepMs(500);
    EXPECT_TRUE(LoopCheckRestarts() || !Sound().music.playing) << file;
  }
}

TEST_F(Music, DecodesMp3) {
  // 40 silent frames of 1152 samples at 44100 Hz: about 1.045 s.
  const std::string silent = Write("silent.mp3", SilentMp3(40));
  PlayMusic(silent.c_str(), 0);
  ASSERT_NE(Sound().music.data, nullptr);
  EXPECT_NEAR(static_cast<double>(Sound().music.data->Frames()), 40 * 1152 / 2.0, 1152);
  EXPECT_TRUE(MusicIsRunning());
  platform::SleepMs(1200);
  EXPECT_FALSE(MusicIsRunning());

  // The game's own music, when the media generator has made it.
  const std::string gameMusic = std::string(KVN_BINARY_DIR) + "/Media/music.mp3";
  if (!std::filesystem::exists(gameMusic)) GTEST_SKIP() << "no generated " << gameMusic;
  PlayMusic(gameMusic.c_str(), 1);
  ASSERT_NE(Sound().music.data, nullptr);
  EXPECT_GT(Sound().music.data->Frames(), 22050u);
  Mix(22050);
  EXPECT_GT(LevelDb(Mix(22050), 0), -40);
}

// Opening a piece reports a resume while the window has the focus, but a real loss of focus keeps
// the program paused: no report then.
TEST_F(Music, OpeningAPieceReportsAResumeOnlyWithTheFocus) {
  const std::string script = Write("script.txt", "0 focus lost\n1 focus gained\n");
  setenv("KVN_SCRIPT", script.c_str(), 1);
  char name[] = "audio_test";
  char* argv[] = {name, nullptr};
  ASSERT_TRUE(platform::InitProcess(1, argv));
  unsetenv("KVN_SCRIPT");
  static int reports = 0;
  reports = 0;
  SetMusicResumeReport([] { ++reports; });
  for (const bool focused : {false, true}) {
    platform::ScriptBeginFrame();
    platform::Event event;
    ASSERT_TRUE(platform::PollEvent(&event));
    ASSERT_EQ(platform::WindowHasFocus(), focused);
    const int before = reports;
    PlayMusic(shortPiece.c_str(), 0);
    EXPECT_EQ(reports - before, focused ? 1 : 0) << focused;
  }
  SetMusicResumeReport(nullptr);
  PlayMusic(shortPiece.c_str(), 0);  // with no one to report to, opening a piece still plays it
  EXPECT_TRUE(MusicIsRunning());
}

}  // namespace
}  // namespace kvn::test
