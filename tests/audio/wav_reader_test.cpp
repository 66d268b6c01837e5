// The WAV reader on well-formed files of every supported shape and on broken ones (each kept as a
// seed of the WAV reader's fuzz target), and the conversion to the output format.

#include "runtime/audio/wav_reader.h"
#include "tests/audio/audio_fixtures.h"

namespace kvn::test {
namespace {

// Gives unsigned-byte access to a string's own storage without copying, so the pointer is only
// good while that string lives unchanged.
const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// One file for ReadWav with the expected verdict and, for accepted files, the shape it should
// report; refused cases carry zeros that are never checked.
struct ReadCase {
  const char* name;
  std::string file;
  bool ok;
  int channels, rate, bits;
  size_t frames;
};

// Here four is 8 bytes holding four 16-bit samples, so the mono cases expect 4 frames and the
// stereo one 2; list is an unknown 26-byte chunk that the reader must skip wherever it appears.
std::vector<ReadCase> ReadCases() {
  const std::string mono16 = FmtBody(1, 22050, 16);
  const std::string four = Pcm16({1, 2, 3, 4});
  const std::string list = Chunk("LIST", std::string(26, 'x'));
  // Declared sizes larger than the content are accepted with only the frames present (1000
  // declared, 8 bytes given, 4 frames), and a trailing byte that does not fill a frame is dropped
  // (9 bytes, still 4 frames).
  return {
      {"mono 16-bit", Riff(Chunk("fmt ", mono16) + Chunk("data", four)), true, 1, 22050, 16, 4},
      {"8-bit", Riff(Chunk("fmt ", FmtBody(1, 8000, 8)) + Chunk("data", "abcde")), true, 1, 8000, 8, 5},
      {"stereo 44100", Riff(Chunk("fmt ", FmtBody(2, 44100, 16)) + Chunk("data", four)), true, 2, 44100, 16, 2},
      {"LIST before fmt", Riff(list + Chunk("fmt ", mono16) + Chunk("data", four)), true, 1, 22050, 16, 4},
      {"LIST between fmt and data", Riff(Chunk("fmt ", mono16) + list + Chunk("data", four)), true, 1, 22050, 16, 4},
      {"odd chunk with pad byte", Riff(Chunk("junk", "abc") + Chunk("fmt ", mono16) + Chunk("data", four)), true, 1,
       22050, 16, 4},
      {"odd chunk without pad byte",
       Riff("junk" + std::string("\3\0\0\0abc", 7) + Chunk("fmt ", mono16) + Chunk("data", four)), true, 1, 22050, 16,
       4},
      {"longer fmt chunk", Riff(Chunk("fmt ", FmtBody(1, 22050, 16) + std::string(4, '\0')) + Chunk("data", four)),
       true, 1, 22050, 16, 4},
      {"extensible format", Riff(Chunk("fmt ", FmtBody(1, 22050, 16, 0xFFFE)) + Chunk("data", four)), true, 1, 22050,
       16, 4},
      {"data shorter than declared", Riff(Chunk("fmt ", mono16) + Chunk("data", four, 1000)), true, 1, 22050, 16, 4},
      {"data ends inside a frame", Riff(Chunk("fmt ", mono16) + Chunk("data", four + "x", 1000)), true, 1, 22050, 16,
       4},
      {"not RIFF", "RIFX" + Riff(Chunk("fmt ", mono16) + Chunk("data", four)).substr(4), false, 0, 0, 0, 0},
      {"not WAVE", std::string("RIFF\0\0\0\0AVI ", 12) + Chunk("fmt ", mono16) + Chunk("data", four), false, 0, 0, 0,
       0},
      {"too short", std::string("RIFF\4\0\0\0WAV", 11), false, 0, 0, 0, 0},
      {"no fmt chunk", Riff(Chunk("data", four)), false, 0, 0, 0, 0},
      {"no data chunk", Riff(Chunk("fmt ", mono16) + list), false, 0, 0, 0, 0},
      {"data before fmt", Riff(Chunk("data", four) + Chunk("fmt ", mono16)), false, 0, 0, 0, 0},
      {"empty data", Riff(Chunk("fmt ", mono16) + Chunk("data", "")), false, 0, 0, 0, 0},
      {"data shorter than one frame", Riff(Chunk("fmt ", mono16) + Chunk("data", "x", 2)), false, 0, 0, 0, 0},
      {"fmt chunk of 14 bytes", Riff(Chunk("fmt ", mono16.substr(0, 14)) + Chunk("data", four)), false, 0, 0, 0, 0},
      {"fmt cut by the file end", Riff(Chunk("fmt ", mono16, 16).substr(0, 16)), false, 0, 0, 0, 0},
      {"chunk size past the end", Riff(Chunk("LIST", "abcd", 0xFFFFFFF0) + Chunk("fmt ", mono16) + Chunk("data", four)),
       false, 0, 0, 0, 0},
      {"zero channels", Riff(Chunk("fmt ", FmtBody(0, 22050, 16, 1, 2)) + Chunk("data", four)), false, 0, 0, 0, 0},
      {"six channels", Riff(Chunk("fmt ", FmtBody(6, 22050, 16)) + Chunk("data", std::string(24, 'a'))), false, 0, 0, 0,
       0},
      {"24-bit", Riff(Chunk("fmt ", FmtBody(1, 22050, 24)) + Chunk("data", "abcdef")), false, 0, 0, 0, 0},
      {"0 bits", Riff(Chunk("fmt ", FmtBody(1, 22050, 0, 1, 2)) + Chunk("data", four)), false, 0, 0, 0, 0},
      {"rate 0", Riff(Chunk("fmt ", FmtBody(1, 0, 16)) + Chunk("data", four)), false, 0, 0, 0, 0},
      {"rate 4 GHz", Riff(Chunk("fmt ", FmtBody(1, 4000000000u, 16)) + Chunk("data", four)), false, 0, 0, 0, 0},
      {"block alignment that lies", Riff(Chunk("fmt ", FmtBody(1, 22050, 16, 1, 64)) + Chunk("data", four)), false, 0,
       0, 0, 0},
      {"mu-law format", Riff(Chunk("fmt ", FmtBody(1, 8000, 8, 7)) + Chunk("data", four)), false, 0, 0, 0, 0},
  };
}

// Every case, whatever its verdict, is also written out as a fuzz seed, so the seed set always
// matches this table.
TEST(WavReader, ReadsWellFormedFilesAndRefusesBrokenOnes) {
  for (const ReadCase& c : ReadCases()) {
    WavSound sound;
    // A copy of exactly the file's size, so that a read past its end is caught by the sanitizers.
    const std::vector<uint8_t> bytes(c.file.begin(), c.file.end());
    const bool ok = ReadWav(bytes.data(), bytes.size(), &sound);
    EXPECT_EQ(ok, c.ok) << c.name;
    // Spaces become underscores, so "mono 16-bit" is saved as mono_16-bit.wav.
    std::string seedName = c.name;
    for (char& ch : seedName)
      if (ch == ' ') ch = '_';
    WriteFuzzSeed("wav_reader", seedName + ".wav", c.file);
    // Shape checks only make sense when both the reader and the table accept the file; a
    // disagreement on the verdict was already reported above.
    if (!ok || !c.ok) continue;
    EXPECT_EQ(sound.format.channels, c.channels) << c.name;
    EXPECT_EQ(sound.format.rate, c.rate) << c.name;
    EXPECT_EQ(sound.format.bitsPerSample, c.bits) << c.name;
    EXPECT_EQ(sound.frames, c.frames) << c.name;
    // The sound's data must point into the caller's bytes. For example, stereo 44100 has 2 frames
    // of 2 channels by 2 bytes, so its 8 bytes must end no later than the buffer's end.
    EXPECT_GE(sound.data, bytes.data()) << c.name;
    EXPECT_LE(sound.data + sound.frames * static_cast<size_t>(c.channels * c.bits / 8), bytes.data() + bytes.size())
        << c.name;
  }
}

// 16-bit in the source's own channels; a piece whose stretches differ in channels ends up stereo.
TEST(WavReader, ConvertsSampleFormatsTo16BitInTheirOwnChannels) {
  // One SampleData is reused for three conversions. The expected samples show that each conversion
  // appends to it, and that earlier frames are widened when a later stretch has more channels.
  SampleData out;
  // 8-bit samples are unsigned: 0x00, 0x80 and 0xFF become (v - 128) * 256, which gives -32768, 0
  // and 32512.
  const std::string eightBit("\x00\x80\xFF", 3);
  ASSERT_TRUE(ConvertToOutput(Bytes(eightBit), 3, PcmFormat{1, 22050, 8}, &out));
  EXPECT_EQ(out.channels, 1);
  EXPECT_EQ(out.samples, (std::vector<int16_t>{-32768, 0, 32512}));

  const std::string stereo = Pcm16({100, -100, 32767, -32768});
  // Appending stereo turns the three earlier mono samples into left/right pairs in front of the
  // new frames: 3 + 2 = 5 frames, 10 samples.
  ASSERT_TRUE(ConvertToOutput(Bytes(stereo), 2, PcmFormat{2, 22050, 16}, &out));
  EXPECT_EQ(out.channels, 2);
  EXPECT_EQ(out.samples, (std::vector<int16_t>{-32768, -32768, 0, 0, 32512, 32512, 100, -100, 32767, -32768}));
  EXPECT_EQ(out.Frames(), 5u);

  const std::string mono = Pcm16({7, -7});
  // Mono appended to a stereo result is copied to both sides, so the result grows to 7 frames and
  // ends 7, 7, -7, -7.
  ASSERT_TRUE(ConvertToOutput(Bytes(mono), 2, PcmFormat{1, 22050, 16}, &out));
  EXPECT_EQ(out.Frames(), 7u);
  EXPECT_EQ(std::vector<int16_t>(out.samples.end() - 4, out.samples.end()), (std::vector<int16_t>{7, 7, -7, -7}));
}

TEST(WavReader, ResamplesOtherRatesLinearly) {
  SampleData out;
  const std::string half = Pcm16({0, 1000, 2000});
  // At 11025 Hz each output frame is half a source frame apart: 0, 500, 1000, 1500, 2000, and the
  // final position past the last sample repeats 2000.
  ASSERT_TRUE(ConvertToOutput(Bytes(half), 3, PcmFormat{1, 11025, 16}, &out));
  // Twice as many frames, the new ones halfway between their neighbours, the last one held.
  EXPECT_EQ(out.samples, (std::vector<int16_t>{0, 500, 1000, 1500, 2000, 2000}));

  out = SampleData();
  const std::string twice = Pcm16({0, 10, 20, 30, 40, 50, 60, 70});
  // At 44100 Hz the output positions land exactly on source frames 0, 2, 4 and 6, so interpolation
  // returns them unchanged.
  ASSERT_TRUE(ConvertToOutput(Bytes(twice), 8, PcmFormat{1, 44100, 16}, &out));
  EXPECT_EQ(out.samples, (std::vector<int16_t>{0, 20, 40, 60}));

  out = SampleData();
  const std::string twiceStereo = Pcm16({0, 1, 10, 11, 20, 21, 30, 31});
  // In stereo the channels stay paired: frames (0,1) and (20,21) are kept, and (10,11) and (30,31)
  // are skipped.
  ASSERT_TRUE(ConvertToOutput(Bytes(twiceStereo), 4, PcmFormat{2, 44100, 16}, &out));
  EXPECT_EQ(out.samples, (std::vector<int16_t>{0, 1, 20, 21}));

  // One second at any rate stays one second long.
  for (const int rate : {8000, 11025, 32000, 44100, 48000, 96000}) {
    // Each rate's one-second constant signal must come out as exactly 22050 frames, the output
    // rate.
    out = SampleData();
    const std::string second = Pcm16(std::vector<int16_t>(static_cast<size_t>(rate), 7));
    ASSERT_TRUE(ConvertToOutput(Bytes(second), static_cast<size_t>(rate), PcmFormat{1, rate, 16}, &out));
    EXPECT_EQ(out.Frames(), 22050u) << rate;
  }
}

TEST(WavReader, RefusesAConversionBeyondTheOutputLimit) {
  // One second at 100 Hz grows 220-fold; a few thousand seconds of it pass the limit.
  const std::string lowRate(200000, '\x80');
  SampleData out;
  EXPECT_FALSE(ConvertToOutput(Bytes(lowRate), lowRate.size(), PcmFormat{1, 100, 8}, &out));
  // A refused conversion appends nothing to the result.
  EXPECT_TRUE(out.samples.empty());
}

}  // namespace
}  // namespace kvn::test
