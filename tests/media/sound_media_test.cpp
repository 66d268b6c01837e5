// The generated sounds: WAV effects as 16-bit PCM of the right lengths, peaking near -3 dBFS
// without clipping or clicks at their ends; the music and the silence as MP3 streams.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "tests/media/media_files.h"

namespace media_test {
namespace {

struct EffectCase {
  const char* file;
  double shortest, longest;  // seconds
};

constexpr EffectCase kEffects[] = {
    {"woof1.wav", 0.15, 0.5}, {"woof2.wav", 0.15, 0.5}, {"woof3.wav", 0.15, 0.5},
    {"woof4.wav", 0.15, 0.5}, {"woof5.wav", 0.15, 0.5}, {"Penguin.wav", 0.4, 1.0},
};

double PeakDb(const std::vector<int16_t>& samples) {
  int peak = 1;
  for (const int16_t s : samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
  return 20 * std::log10(peak / 32768.0);
}

TEST(SoundMedia, EffectsAreShortSixteenBitPcmAtAGoodLevel) {
  for (const EffectCase& effect : kEffects) {
    SCOPED_TRACE(effect.file);
    const WavSound sound = ReadWav(MediaPath(effect.file));
    EXPECT_EQ(sound.formatTag, 1);
    EXPECT_EQ(sound.bitsPerSample, 16);
    ASSERT_GE(sound.channels, 1);
    EXPECT_LE(sound.channels, 2);
    EXPECT_EQ(sound.blockAlign, 2 * sound.channels);
    EXPECT_EQ(sound.bytesPerSecond, sound.sampleRate * sound.blockAlign);
    EXPECT_GE(sound.sampleRate, 11025u);
    EXPECT_GE(sound.Seconds(), effect.shortest);
    EXPECT_LE(sound.Seconds(), effect.longest);
    ASSERT_FALSE(sound.samples.empty());

    EXPECT_NEAR(PeakDb(sound.samples), -3.0, 1.0);
    // Starts and ends at rest, so that playing or cutting it does not click.
    EXPECT_LT(std::abs(sound.samples.front()), 100);
    EXPECT_LT(std::abs(sound.samples.back()), 100);
    // The body carries sound, not only a spike.
    double energy = 0;
    for (const int16_t s : sound.samples) energy += static_cast<double>(s) * s;
    const double rmsDb = 10 * std::log10(energy / sound.samples.size() / (32768.0 * 32768.0));
    EXPECT_GT(rmsDb, -24.0);
  }
}

TEST(SoundMedia, TheFiveBarksAreDistinct) {
  std::vector<std::vector<int16_t>> barks;
  for (int n = 1; n <= 5; ++n) barks.push_back(ReadWav(MediaPath("woof" + std::to_string(n) + ".wav")).samples);
  for (size_t a = 0; a < barks.size(); ++a) {
    for (size_t b = a + 1; b < barks.size(); ++b) {
      EXPECT_NE(barks[a], barks[b]) << "woof" << a + 1 << " and woof" << b + 1;
    }
  }
}

struct MusicCase {
  const char* file;
  double shortest, longest;  // seconds
};

TEST(SoundMedia, MusicAndSilenceAreCompleteMp3Streams) {
  for (const MusicCase& music : {MusicCase{"music.mp3", 30, 90}, MusicCase{"null.mp3", 0.05, 1.0}}) {
    SCOPED_TRACE(music.file);
    const Mp3Stream stream = ReadMp3(MediaPath(music.file));
    EXPECT_TRUE(stream.chainCoversFile) << "not a clean chain of MPEG-1 Layer III frames";
    EXPECT_TRUE(stream.sameFormat);
    EXPECT_GT(stream.frames, 0);
    // The Info frame lets a decoder drop the encoder's delay and padding: the loop stays tight.
    EXPECT_TRUE(stream.hasInfoFrame);
    EXPECT_GE(stream.Seconds(), music.shortest);
    EXPECT_LE(stream.Seconds(), music.longest);
  }
}

}  // namespace
}  // namespace media_test
