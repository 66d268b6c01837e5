// Sound slots on the headless engine: loading with the buffer limits, the channel numbering of
// overlapping plays, the volume curve and the pan range measured on the mixed output, playing ending
// with the virtual clock, stopping, slot and channel numbers outside the table, broken files.
#include "tests/audio/audio_fixtures.h"

namespace kvn::test {
namespace {

class SoundSlots : public SoundEngineTest {
 protected:
  std::string tone = Write("tone.wav", ToneWav(1.0));
};

TEST_F(SoundSlots, BufferCountIsLimitedToOneToFour) {
  struct Case {
    int buffers;
    int playsBeforeRefusal;  // plays that start while all earlier ones still play (0: none refused)
  };
  const Case cases[] = {{0, 1}, {1, 1}, {3, 0}, {9, 0}};
  for (const Case& c : cases) {
    LoadSound(tone.c_str(), 7, c.buffers);
    ASSERT_EQ(LastError().code, 0) << c.buffers;
    EXPECT_EQ(PlaySound(7, 0, 1), 7 * 256) << c.buffers;
    if (c.playsBeforeRefusal == 1) {
      EXPECT_EQ(PlaySound(7, 0, 1), -1) << c.buffers;
    }
    StopAllSounds();
  }
  // With 9 asked for, four buffers take turns and the fifth play cuts the first.
  LoadSound(tone.c_str(), 7, 9);
  std::vector<int> channels;
  for (int i = 0; i < 5; ++i) channels.push_back(PlaySound(7, 0, 1));
  EXPECT_EQ(channels, (std::vector<int>{1792, 1793, 1794, 1795, 1792}));
}

TEST_F(SoundSlots, OverlappingPlaysTakeTheBuffersInTurnAndCutTheOldest) {
  LoadSound(tone.c_str(), 3, 4);
  for (int buffer = 0; buffer < 4; ++buffer) {
    EXPECT_EQ(PlaySound(3, 0, 1), 3 * 256 + buffer);
    Mix(2205);  // 0.1 s between plays
  }
  for (int buffer = 0; buffer < 4; ++buffer) EXPECT_TRUE(IsSoundPlaying(3 * 256 + buffer)) << buffer;
  // The fifth play restarts buffer 0 from its beginning: it now ends 0.1 s after buffer 3.
  EXPECT_EQ(PlaySound(3, 0, 1), 3 * 256);
  Mix(22050 - 2205);
  EXPECT_FALSE(IsSoundPlaying(3 * 256 + 1));
  EXPECT_FALSE(IsSoundPlaying(3 * 256 + 3));
  EXPECT_TRUE(IsSoundPlaying(3 * 256 + 0));
  Mix(2205);
  EXPECT_FALSE(IsSoundPlaying(3 * 256 + 0));
}

TEST_F(SoundSlots, PlayingEndsWhenTheSoundsLengthHasPassedOnTheClock) {
  LoadSound(tone.c_str(), 1, 1);
  ASSERT_EQ(PlaySound(1, 0, 1), 256);
  platform::SleepMs(990);
  EXPECT_TRUE(IsSoundPlaying(256));
  EXPECT_EQ(PlaySound(1, 0, 1), -1);  // a one-buffer sound cannot restart while it plays
  platform::SleepMs(20);
  EXPECT_FALSE(IsSoundPlaying(256));
  // Finished, it plays again from its start.
  EXPECT_EQ(PlaySound(1, 0, 1), 256);
  platform::SleepMs(990);
  EXPECT_TRUE(IsSoundPlaying(256));
}

TEST_F(SoundSlots, VolumeFollowsTheDecibelCurve) {
  struct Case {
    double volume;
    double expectedDb;  // relative to full volume
  };
  const Case cases[] = {{1, 0}, {0.5, -6.02}, {0.1, -20}, {0.01, -40}, {2.5, 0}, {0.999, -0.08}};
  LoadSound(tone.c_str(), 2, 1);
  ASSERT_EQ(PlaySound(2, 0, 1), 512);
  const double full = LevelDb(Mix(4400), 0);
  StopAllSounds();
  EXPECT_NEAR(full, -3.01, 0.01);  // a full-scale sine
  for (const Case& c : cases) {
    ASSERT_EQ(PlaySound(2, 0, c.volume), 512) << c.volume;
    const std::vector<int16_t> out = Mix(4400);
    StopAllSounds();
    EXPECT_NEAR(LevelDb(out, 0) - full, c.expectedDb, 0.01) << c.volume;
    EXPECT_NEAR(LevelDb(out, 1) - full, c.expectedDb, 0.01) << c.volume;
  }
  for (const double silent : {0.0, 0.009, -1.0}) {
    ASSERT_EQ(PlaySound(2, 0, silent), 512) << silent;
    const std::vector<int16_t> out = Mix(4400);
    StopAllSounds();
    EXPECT_EQ(LevelDb(out, 0), -INFINITY) << silent;
  }
}

TEST_F(SoundSlots, PanAttenuatesTheOtherChannel) {
  struct Case {
    double pan;
    double leftDb, rightDb;  // relative to the centre; -INFINITY: silent (-100 dB rounds to nothing)
  };
  const Case cases[] = {{0, 0, 0},         {-1, 0, -INFINITY}, {-3, 0, -INFINITY},
                        {1, -INFINITY, 0}, {0.5, -50, 0},      {-0.25, 0, -25}};
  LoadSound(tone.c_str(), 2, 1);
  PlaySound(2, 0, 1);
  const double centre = LevelDb(Mix(4400), 0);
  StopAllSounds();
  for (const Case& c : cases) {
    ASSERT_EQ(PlaySound(2, c.pan, 1), 512) << c.pan;
    const std::vector<int16_t> out = Mix(4400);
    StopAllSounds();
    const double left = LevelDb(out, 0) - centre;
    const double right = LevelDb(out, 1) - centre;
    if (c.leftDb == -INFINITY) {
      EXPECT_EQ(left, -INFINITY) << c.pan;
    } else {
      EXPECT_NEAR(left, c.leftDb, 0.05) << c.pan;
    }
    if (c.rightDb == -INFINITY) {
      EXPECT_EQ(right, -INFINITY) << c.pan;
    } else {
      EXPECT_NEAR(right, c.rightDb, 0.05) << c.pan;
    }
  }
}

// Mono sounds are kept in one channel and played on both sides; stereo ones keep their sides.
TEST_F(SoundSlots, StereoSoundsKeepTheirSides) {
  const std::vector<int16_t> tone = Tone(22050, 0.5);
  std::vector<int16_t> leftOnly(tone.size() * 2, 0);
  for (size_t i = 0; i < tone.size(); ++i) leftOnly[2 * i] = tone[i];
  const std::string stereo =
      Write("left.wav", Riff(Chunk("fmt ", FmtBody(2, 22050, 16)) + Chunk("data", Pcm16(leftOnly))));
  LoadSound(stereo.c_str(), 3, 1);
  ASSERT_EQ(PlaySound(3, 0, 1), 768);
  const std::vector<int16_t> out = Mix(4400);
  EXPECT_NEAR(LevelDb(out, 0), -3.01, 0.05);
  EXPECT_EQ(LevelDb(out, 1), -INFINITY);
}

TEST_F(SoundSlots, OverlappingSoundsAddUpAndSaturate) {
  const std::string loud = Write(
      "loud.wav", Riff(Chunk("fmt ", FmtBody(1, 22050, 16)) + Chunk("data", Pcm16(std::vector<int16_t>(100, 30000)))));
  LoadSound(loud.c_str(), 5, 2);
  PlaySound(5, 0, 1);
  PlaySound(5, 0, 1);
  const std::vector<int16_t> out = Mix(10);
  for (const int16_t v : out) EXPECT_EQ(v, 32767);
}

TEST_F(SoundSlots, StopSoundStopsOneBufferOrTheWholeSlot) {
  LoadSound(tone.c_str(), 9, 3);
  for (int i = 0; i < 3; ++i) PlaySound(9, 0, 1);
  Mix(11025);
  StopSound(9 * 256 + 1);
  EXPECT_TRUE(IsSoundPlaying(9 * 256));
  EXPECT_FALSE(IsSoundPlaying(9 * 256 + 1));
  EXPECT_TRUE(IsSoundPlaying(9 * 256 + 2));
  StopSound(9 * 256 + 200);  // a buffer the slot does not have: all of them stop
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(IsSoundPlaying(9 * 256 + i)) << i;
  // A stopped buffer was rewound: played again it lasts its whole length.
  ASSERT_EQ(PlaySound(9, 0, 1), 9 * 256 + 2);
  Mix(22000);
  EXPECT_TRUE(IsSoundPlaying(9 * 256 + 2));
  StopAllSounds();
  EXPECT_EQ(Mix(100), std::vector<int16_t>(200, 0));
}

TEST_F(SoundSlots, NumbersOutsideTheTableNeverReachIt) {
  struct Case {
    const char* what;
    int32_t result;
    int32_t expected;
    int32_t code;
  };
  LoadSound(tone.c_str(), 0, 1);
  std::vector<Case> cases;
  ClearLastError();
  LoadSound(tone.c_str(), -1, 1);
  cases.push_back({"LoadSound(-1)", 0, 0, LastError().code});
  LoadSound(tone.c_str(), 4096, 1);
  cases.push_back({"LoadSound(4096)", 0, 0, LastError().code});
  ClearLastError();
  cases.push_back({"PlaySound(4096)", PlaySound(4096, 0, 1), -1, LastError().code});
  ClearLastError();
  cases.push_back({"PlaySound(-5)", PlaySound(-5, 0, 1), -1, LastError().code});
  ClearLastError();
  cases.push_back({"IsSoundPlaying(0x100000)", IsSoundPlaying(0x100000), 0, LastError().code});
  ClearLastError();
  cases.push_back({"IsSoundPlaying(-1)", IsSoundPlaying(-1), 0, LastError().code});
  for (const Case& c : cases) {
    EXPECT_EQ(c.result, c.expected) << c.what;
    EXPECT_EQ(c.code, kErrorOutOfMemory) << c.what;
  }
  ClearLastError();
  ASSERT_EQ(PlaySound(0, 0, 1), 0);
  StopSound(-1);
  StopSound(0x100000);
  StopSound(INT32_MAX);
  EXPECT_TRUE(IsSoundPlaying(0));
  EXPECT_FALSE(IsSoundPlaying(4095 * 256 + 3));  // an empty slot's buffer
  EXPECT_EQ(LastError().code, 0);
}

TEST_F(SoundSlots, MissingOrBrokenFilesEmptyTheSlotWithCode3) {
  const std::string broken =
      Write("broken.wav", Riff(Chunk("fmt ", FmtBody(0, 22050, 16, 1, 2)) + Chunk("data", "xx")));
  for (const std::string& file : {tmp.File("missing.wav"), broken, tmp.path()}) {
    LoadSound(tone.c_str(), 4095, 2);
    ASSERT_EQ(GetFreeSoundSlot(), 4094);
    LoadSound(file.c_str(), 4095, 2);
    EXPECT_EQ(LastError().code, kErrorNoSuchFile) << file;
    EXPECT_EQ(GetFreeSoundSlot(), 4095) << file;
    EXPECT_EQ(PlaySound(4095, 0, 1), -1) << file;
  }
}

TEST_F(SoundSlots, GetFreeSoundSlotSearchesDownAndFailsWhenAllAreUsed) {
  const std::string tiny = Write("tiny.wav", Riff(Chunk("fmt ", FmtBody(1, 22050, 8)) + Chunk("data", "x")));
  EXPECT_EQ(GetFreeSoundSlot(), 4095);
  for (int slot = 0; slot < kSoundSlotCount; ++slot) LoadSound(tiny.c_str(), slot, 1);
  EXPECT_EQ(LastError().code, 0);
  EXPECT_EQ(GetFreeSoundSlot(), -1);
  EXPECT_EQ(LastError().code, kErrorOutOfMemory);
  LoadSound(tmp.File("missing.wav").c_str(), 17, 1);
  EXPECT_EQ(GetFreeSoundSlot(), 17);
}

}  // namespace
}  // namespace kvn::test
