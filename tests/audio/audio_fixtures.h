// Test material for the audio tests: RIFF WAVE files built chunk by chunk (so that broken ones can
// be made too), tones, a silent MP3 stream, level measurement on mixed output, and a fixture that
// runs the sound engine headless on the virtual clock.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "runtime/audio/audio_lifecycle.h"
#include "runtime/audio/sound_engine.h"
#include "runtime/base/clock.h"
#include "runtime/platform/platform.h"
#include "runtime/values/error_state.h"
#include "tests/support/test_support.h"

namespace kvn::test {

inline void PutU16(std::string* s, uint32_t v) {
  s->push_back(static_cast<char>(v & 0xFF));
  s->push_back(static_cast<char>(v >> 8 & 0xFF));
}

inline void PutU32(std::string* s, uint32_t v) {
  PutU16(s, v & 0xFFFF);
  PutU16(s, v >> 16);
}

// A chunk with its declared size (which may lie) and its content.
inline std::string Chunk(const std::string& id, const std::string& body, int64_t declared = -1) {
  std::string chunk = id;
  PutU32(&chunk, static_cast<uint32_t>(declared >= 0 ? declared : static_cast<int64_t>(body.size())));
  chunk += body;
  if (declared < 0 && body.size() % 2 == 1) chunk.push_back('\0');
  return chunk;
}

inline std::string FmtBody(int channels, uint32_t rate, int bits, int tag = 1, int blockAlign = -1) {
  std::string body;
  const int align = blockAlign >= 0 ? blockAlign : channels * bits / 8;
  PutU16(&body, static_cast<uint32_t>(tag));
  PutU16(&body, static_cast<uint32_t>(channels));
  PutU32(&body, rate);
  PutU32(&body, rate * static_cast<uint32_t>(align));
  PutU16(&body, static_cast<uint32_t>(align));
  PutU16(&body, static_cast<uint32_t>(bits));
  return body;
}

inline std::string Riff(const std::string& chunks) {
  std::string file = "RIFF";
  PutU32(&file, static_cast<uint32_t>(chunks.size() + 4));
  return file + "WAVE" + chunks;
}

// 16-bit samples as little-endian bytes.
inline std::string Pcm16(const std::vector<int16_t>& samples) {
  std::string bytes;
  for (const int16_t v : samples) PutU16(&bytes, static_cast<uint16_t>(v));
  return bytes;
}

// A full-scale 16-bit mono sine of the given length.
inline std::vector<int16_t> Tone(int rate, double seconds, double frequency = 441.0) {
  std::vector<int16_t> samples(static_cast<size_t>(rate * seconds));
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<int16_t>(std::lrint(32767.0 * std::sin(2 * std::numbers::pi * frequency * i / rate)));
  return samples;
}

inline std::string ToneWav(double seconds, int rate = 22050) {
  return Riff(Chunk("fmt ", FmtBody(1, static_cast<uint32_t>(rate), 16)) + Chunk("data", Pcm16(Tone(rate, seconds))));
}

// MPEG-1 layer III frames (128 kbit/s, 44100 Hz, mono) whose side information and main data are all
// zero: a stream that decodes to silence, 1152 samples a frame.
inline std::string SilentMp3(int frames) {
  std::string stream;
  for (int i = 0; i < frames; ++i) {
    std::string frame(417, '\0');
    frame[0] = static_cast<char>(0xFF);
    frame[1] = static_cast<char>(0xFB);
    frame[2] = static_cast<char>(0x90);
    frame[3] = static_cast<char>(0xC0);
    stream += frame;
  }
  return stream;
}

// RMS level in decibels relative to full scale of one channel (0 left, 1 right) of stereo frames;
// -inf for silence.
inline double LevelDb(const std::vector<int16_t>& frames, int channel) {
  double sum = 0;
  size_t count = 0;
  for (size_t i = static_cast<size_t>(channel); i < frames.size(); i += 2, ++count)
    sum += double(frames[i]) * frames[i];
  if (sum == 0) return -INFINITY;
  return 20 * std::log10(std::sqrt(sum / count) / 32767.0);
}

inline std::vector<int16_t> Mix(int frameCount) {
  std::vector<int16_t> frames(static_cast<size_t>(frameCount) * 2);
  MixOutput(frames.data(), frameCount);
  return frames;
}

// The sound engine on a headless process and the virtual clock; files go to a temporary folder.
class SoundEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("KVN_HEADLESS", "1", 1);
    unsetenv("KVN_SCRIPT");
    unsetenv("KVN_REAL_CLOCK");
    char name[] = "audio_test";
    char* argv[] = {name, nullptr};
    ASSERT_TRUE(platform::InitProcess(1, argv));
    ASSERT_TRUE(platform::IsVirtualClock());
    InitSound();
    ClearLastError();
  }
  void TearDown() override { ReleaseSound(); }

  std::string Write(const std::string& name, const std::string& content) {
    const std::string path = tmp.File(name);
    WriteFile(path, content);
    return path;
  }

  TempDir tmp;
};

}  // namespace kvn::test
