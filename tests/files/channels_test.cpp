// File channels: ReadLine's line ends, long lines and end of file on disk and memory channels,
// typed reads and writes byte for byte, positioning, the open modes and the fatal misuses.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/files/file_channels.h"
#include "tests/files/files_fixture.h"
#include "tests/support/program_end.h"

namespace kvn::test {
namespace {

using ChannelsTest = FilesTest;

// Builds a std::string from the first length bytes of data, so zero bytes inside an RtString
// survive the comparison.
std::string Text(const RtString& s) { return std::string(s.data, s.length); }

// One ReadLine case: the content written to disk and to a memory block, and the lines that
// successive ReadLine calls must return, in order, before the channel reports its end.
struct LineCase {
  const char* what;
  std::string content;
  std::vector<std::string> lines;
};

// The cases show the line limit: at most 1024 characters come back per call. So 1500 x's read as
// 1024 and then 476. 1024 y's read as 1024 and then an empty line for the LF left behind. 1023 z's
// plus CR fill the limit, so the split LF makes its own empty line. A zero byte drops the rest of
// its line up to the LF.
const std::vector<LineCase>& LineCases() {
  static const std::vector<LineCase> cases = {
      {"no final line end", "a\nb", {"a", "b"}},
      {"CR LF", "abc\r\ndef\r\n", {"abc", "def"}},
      {"only CR LF", "\r\n", {""}},
      {"empty lines", "\n\n", {"", ""}},
      {"CR at the end of the file", "x\r", {"x"}},
      {"CR inside a line", "a\rb\n", {"a\rb"}},
      {"zero byte cuts the text", std::string("a\0b\nc", 5), {"a", "c"}},
      {"1500 characters", std::string(1500, 'x'), {std::string(1024, 'x'), std::string(476, 'x')}},
      {"1024 characters and LF", std::string(1024, 'y') + "\n", {std::string(1024, 'y'), ""}},
      {"CR LF split by the limit", std::string(1023, 'z') + "\r\nq", {std::string(1023, 'z') + "\r", "", "q"}},
      {"LF at a piece boundary",
       std::string(63, 'p') + "\n" + std::string(64, 'r') + "\n",
       {std::string(63, 'p'), std::string(64, 'r')}},
  };
  return cases;
}

TEST_F(ChannelsTest, ReadLineOnDiskAndMemoryChannels) {
  int seed = 0;
  // Each case runs twice, once through a disk file and once through a memory name, so both channel
  // kinds must split lines the same way.
  for (const LineCase& c : LineCases()) {
    WriteFile(File("lines.txt"), c.content);
    MemoryBlock keep;
    const std::string memoryName = MemoryName(c.content, &keep);
    for (const std::string& name : {std::string("lines.txt"), memoryName}) {
      ASSERT_EQ(OpenChannel(3, name.c_str(), 1), 1) << c.what;
      for (const std::string& expected : c.lines) {
        // EndOfChannel must stay 0 until the last expected line has been read, and then turn 1.
        // That covers the empty line produced when a limit-sized line is followed by LF.
        ASSERT_EQ(EndOfChannel(3), 0) << c.what << " before " << expected;
        EXPECT_EQ(Text(ReadLine(3)), expected) << c.what << " on " << name;
      }
      EXPECT_EQ(EndOfChannel(3), 1) << c.what << " on " << name;
      CloseChannel(3);
    }
    // Stores each case's content under a numbered name for the read_line fuzz target.
    WriteFuzzSeed("read_line", "case" + std::to_string(seed++), c.content);
  }
}

TEST_F(ChannelsTest, ReadingPastTheEndEndsTheProgramWithCode3) {
  WriteFile(File("ab.txt"), "a\nb");
  MemoryBlock keep;
  const std::string memoryName = MemoryName("a\nb", &keep);
  for (const std::string& name : {std::string("ab.txt"), memoryName}) {
    // A two-line text gives two lines; the third ReadLine must end the program with code 3, so the
    // fprintf only runs if that read returns.
    EXPECT_PROGRAM_END(
        {
          OpenChannel(0, name.c_str(), 1);
          ReadLine(0);
          ReadLine(0);
          ReadLine(0);
          std::fprintf(stderr, "still running\n");
        },
        3, "")
        << name;
  }
  // A short typed read on disk (a memory channel gives what remains instead, below).
  EXPECT_PROGRAM_END(
      {
        OpenChannel(0, "ab.txt", 1);
        ReadInt32(0);
      },
      3, "");
}

TEST_F(ChannelsTest, WriteLineThenReadLineRoundTrips) {
  ASSERT_EQ(OpenChannel(0, "out.txt", 0), 1);
  // WriteLine adds CR LF and WriteText adds nothing, so an empty WriteText leaves the file
  // unchanged and the file ends in "de" with no line end.
  WriteLine(0, "abc");
  WriteLine(0, "");
  WriteText(0, "de");
  WriteText(0, "");
  CloseChannel(0);
  EXPECT_EQ(ReadFile(File("out.txt")), "abc\r\n\r\nde");
  ASSERT_EQ(OpenChannel(0, "out.txt", 1), 1);
  EXPECT_EQ(Text(ReadLine(0)), "abc");
  EXPECT_EQ(Text(ReadLine(0)), "");
  // The last line has no line end and still comes back whole, after which the channel is at its
  // end.
  EXPECT_EQ(Text(ReadLine(0)), "de");
  EXPECT_EQ(EndOfChannel(0), 1);
}

TEST_F(ChannelsTest, TypedWritesGiveLittleEndianBytes) {
  ASSERT_EQ(OpenChannel(1, "typed.bin", 0), 1);
  // 1+1+2+2+4+4+4+8 bytes make the 26 expected below. UInt8 300 keeps only 300 mod 256 = 44
  // (0x2C), and UInt32 takes its value as a double.
  WriteInt8(1, -1);
  WriteUInt8(1, 300);  // the low byte
  WriteInt16(1, -2);
  WriteUInt16(1, 65535);
  WriteInt32(1, -3);
  WriteUInt32(1, 4294967295.0);
  WriteFloat(1, 1.5);
  WriteDouble(1, -2.25);
  EXPECT_EQ(EndOfChannel(1), 1) << "a writing channel is always at its end";
  EXPECT_EQ(ChannelPosition(1), 0) << "writes do not move the position";
  CloseChannel(1);
  const std::string expected(
      "\xFF\x2C\xFE\xFF\xFF\xFF\xFD\xFF\xFF\xFF\xFF\xFF\xFF\xFF"
      "\x00\x00\xC0\x3F"
      "\x00\x00\x00\x00\x00\x00\x02\xC0",
      26);
  EXPECT_EQ(ReadFile(File("typed.bin")), expected);
}

TEST_F(ChannelsTest, TypedReadsOnDiskAndMemory) {
  const std::string bytes(
      "\xFF\xFF\xFF\xFF\x80\x80\xFE\xFF\xFF\x7F\x00\x00\xC0\x3F\x00\x00\x00\x00\x00\x00\x02\xC0"
      "z\0y",
      25);
  WriteFile(File("typed.bin"), bytes);
  MemoryBlock keep;
  const std::string memoryName = MemoryName(bytes, &keep);
  for (const std::string& name : {std::string("typed.bin"), memoryName}) {
    ASSERT_EQ(OpenChannel(2, name.c_str(), 1), 1);
    // Traced through the bytes. FF FF gives -1 as Int16 and 65535 as UInt16. 80 gives -128 and
    // 128. FE FF FF 7F gives 0x7FFFFFFE, leaving the position at 10.
    EXPECT_EQ(ReadInt16(2), -1) << name;
    EXPECT_EQ(ReadUInt16(2), 65535) << name;
    EXPECT_EQ(ReadInt8(2), -128) << name;
    EXPECT_EQ(ReadUInt8(2), 128) << name;
    EXPECT_EQ(ReadUInt32(2), 0x7FFFFFFE) << name;
    EXPECT_EQ(ChannelPosition(2), 10) << name;
    // Mode 1 moves relative to the current position: 10-4 = 6. The disk channel returns the new
    // position and the memory channel returns 0, but both then reread the same four bytes.
    EXPECT_EQ(SeekChannel(2, -4, 1), name == memoryName ? 0 : 6) << name;
    EXPECT_EQ(ReadUInt32(2), 0x7FFFFFFE) << name;
    EXPECT_EQ(ReadFloat(2), 1.5) << name;
    EXPECT_EQ(ReadDouble(2), -2.25) << name;
    EXPECT_EQ(Text(ReadBytes(2, 3)), std::string("z\0y", 3)) << name;
    EXPECT_EQ(Text(ReadBytes(2, 0)), "") << name;
    EXPECT_EQ(EndOfChannel(2), 1) << name;
    // Mode -1 counts from the end: 25-3 = 22, the start of "z\0y". Only the return value differs
    // by channel kind.
    EXPECT_EQ(SeekChannel(2, -3, -1), name == memoryName ? 0 : 22) << name;
    EXPECT_EQ(ChannelPosition(2), 22) << name;
    EXPECT_EQ(SeekChannel(2, 0, 0), 0) << name;
    // Seeking to 0 with mode 0 rereads FF FF FF FF, which ReadUInt32 gives back as -1.
    EXPECT_EQ(ReadUInt32(2), -1) << name << ": values of 2^31 and above come back negative";
    CloseChannel(2);
  }
}

TEST_F(ChannelsTest, MemoryReadsAcrossTheEndGiveWhatRemains) {
  MemoryBlock keep;
  ASSERT_EQ(OpenChannel(0, MemoryName("\x01\x02\x03", &keep).c_str(), 1), 1);
  // Only three bytes remain, so the missing high byte reads as zero: 0x030201.
  EXPECT_EQ(ReadInt32(0), 0x030201);
  EXPECT_EQ(ChannelPosition(0), 3);
  EXPECT_EQ(ReadInt8(0), 0) << "at the end exactly: nothing left, no error";
  EXPECT_EQ(LastError().code, 3) << "left by OpenChannel: the name is no file the locator found";
  // A position past the block's end, or (below) before its start, ends the program on the next
  // read instead of giving zero bytes.
  SeekChannel(0, 4, 0);
  EXPECT_PROGRAM_END(ReadInt8(0), 3, "");
  SeekChannel(0, -8, 0);
  EXPECT_PROGRAM_END(ReadInt8(0), 3, "") << "a position before the block must not read before it";
  EXPECT_PROGRAM_END(ReadLine(0), 3, "");
}

TEST_F(ChannelsTest, ReadLineNumberAndInteger) {
  WriteFile(File("numbers.txt"), "  2.5e1xyz\r\n-17 apples\nnone\n");
  ASSERT_EQ(OpenChannel(0, "numbers.txt", 1), 1);
  // Leading blanks are skipped and the text after the number is ignored, so "  2.5e1xyz" gives 25.
  // A line with no number gives 0.
  EXPECT_EQ(ReadLineNumber(0), 25.0);
  EXPECT_EQ(ReadLineInteger(0), -17);
  EXPECT_EQ(ReadLineNumber(0), 0.0);
}

TEST_F(ChannelsTest, OpenModes) {
  WriteFile(File("full.txt"), "old content");
  ASSERT_EQ(OpenChannel(0, "full.txt", 0), 1);
  CloseChannel(0);
  // Mode 0 truncates when the channel opens, not on the first write.
  EXPECT_EQ(ReadFile(File("full.txt")), "") << "mode 0 empties the file even with nothing written";

  WriteFile(File("log.txt"), "ab");
  // Any negative mode appends, as -1 here and -5 below show. Appended writes leave ChannelPosition
  // at 0.
  ASSERT_EQ(OpenChannel(0, "log.txt", -1), 1);
  WriteText(0, "cd");
  EXPECT_EQ(ChannelPosition(0), 0);
  CloseChannel(0);
  ASSERT_EQ(OpenChannel(0, "new.txt", -5), 1) << "append creates a missing file";
  WriteLine(0, "x");
  CloseChannel(0);
  EXPECT_EQ(ReadFile(File("log.txt")), "abcd");
  EXPECT_EQ(ReadFile(File("new.txt")), "x\r\n");

  std::filesystem::create_directories(File("adir"));
  ASSERT_EQ(OpenChannel(0, "adir", 0), 1) << "an empty directory of the name is removed first";
  CloseChannel(0);
  EXPECT_TRUE(std::filesystem::is_regular_file(File("adir")));
}

TEST_F(ChannelsTest, FailedOpensSetTheirCode) {
  struct Case {
    double channel;
    std::string name;
    double mode;
    int32_t code;
  };
  std::filesystem::create_directories(File("dir"));
  MemoryBlock keep;
  const std::string memoryName = MemoryName("data", &keep);
  // Channels 8 and -1 fall outside 0..7 and give 7. A missing file, a directory, an empty name or
  // a missing folder gives 3, and so does a memory name opened for writing or appending.
  const Case cases[] = {
      {8, "x.txt", 1, 7},
      {-1, "x.txt", 0, 7},
      {0, "missing.txt", 1, 3},
      {0, "dir", 1, 3},
      {0, "", 1, 3},
      {0, "nofolder/x.txt", 0, 3},
      {0, "nofolder/x.txt", -1, 3},
      {0, memoryName, 0, 3},
      {0, memoryName, -1, 3},
      {0, "mem://       4.       0", 1, 3},
  };
  for (const Case& c : cases) {
    // Cleared first so each code checked comes from this case's failed open alone.
    SetLastError(0);
    EXPECT_EQ(OpenChannel(c.channel, c.name.c_str(), c.mode), 0) << c.name << " " << c.mode;
    EXPECT_EQ(LastError().code, c.code) << c.name << " " << c.mode;
  }
  // None of the memory-style names may leave a disk entry named mem: behind.
  EXPECT_FALSE(std::filesystem::exists(File("mem:")));
}

TEST_F(ChannelsTest, AnOpenFileIsNotShared) {
  WriteFile(File("one.txt"), "1\n");
  ASSERT_EQ(OpenChannel(0, "one.txt", 1), 1);
  EXPECT_EQ(OpenChannel(1, "one.txt", 1), 0);
  // The refused mode-0 open must not truncate, which the read after closing confirms.
  EXPECT_EQ(OpenChannel(1, "one.txt", 0), 0);
  CloseChannel(0);  // read after the channel let go: on Windows an open channel shuts out every reader
  EXPECT_EQ(ReadFile(File("one.txt")), "1\n") << "a refused write open leaves the file alone";
  EXPECT_EQ(OpenChannel(1, "one.txt", 1), 1);
}

TEST_F(ChannelsTest, FreeChannelSkipsDiskChannelsOnly) {
  EXPECT_EQ(FreeChannel(), 0);
  MemoryBlock keep;
  ASSERT_EQ(OpenChannel(0, MemoryName("m", &keep).c_str(), 1), 1);
  // FreeChannel gives the lowest channel without a disk file, so a memory channel on 0 still
  // leaves 0 free.
  EXPECT_EQ(FreeChannel(), 0) << "a memory channel counts as free";
  // Opening channel 0 again over the memory channel succeeds, and these eight opens fill every
  // channel from 0 to 7.
  for (int i = 0; i < 8; ++i) ASSERT_EQ(OpenChannel(i, ("f" + std::to_string(i)).c_str(), 0), 1);
  EXPECT_EQ(FreeChannel(), -1);
  CloseChannel(5);
  EXPECT_EQ(FreeChannel(), 5);
  // Closing an already closed channel is no error: the code stays 0.
  CloseChannel(5);
  EXPECT_EQ(LastError().code, 0);
}

TEST_F(ChannelsTest, MisusesEndTheProgram) {
  struct Case {
    const char* what;
    // A plain function pointer, so each case below must be a lambda without captures. That is why
    // the memory case keeps its block in a static.
    void (*misuse)();
    int code;
  };
  WriteFile(File("in.txt"), "data\n");
  const Case cases[] = {
      {"close channel 8", [] { CloseChannel(8); }, 7},
      {"read channel -1", [] { ReadInt8(-1); }, 7},
      {"position of channel 9", [] { ChannelPosition(9); }, 7},
      {"seek channel 8", [] { SeekChannel(8, 0, 0); }, 7},
      {"read line of channel 8", [] { ReadLine(8); }, 7},
      {"write channel 8", [] { WriteInt8(8, 1); }, 7},
      {"read a closed channel", [] { ReadInt8(4); }, 3},
      {"read a line of a closed channel", [] { ReadLine(4); }, 3},
      {"write a closed channel", [] { WriteText(4, ""); }, 3},
      {"write a reading channel",
       [] {
         OpenChannel(4, "in.txt", 1);
         WriteLine(4, "x");
       },
       3},
      {"read a writing channel",
       [] {
         OpenChannel(4, "o.txt", 0);
         ReadInt8(4);
       },
       3},
      {"write a memory channel",
       [] {
         static MemoryBlock keep;
         OpenChannel(4, MemoryName("m", &keep).c_str(), 1);
         WriteInt8(4, 1);
       },
       3},
  };
  for (const Case& c : cases) {
    EXPECT_PROGRAM_END(c.misuse(), c.code, "") << c.what;
  }
  EXPECT_EQ(EndOfChannel(8), 1) << "EndOfChannel checks no range and does not end the program";
}

}  // namespace
}  // namespace kvn::test
