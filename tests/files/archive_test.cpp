// The packed archive end to end: archives written by the zorvik-pack tool and read back through
// LocateFile by bare name, disk files first, the archive switched off by a missing trailer, corrupt
// archives giving empty files, the two result modes with their clean-up, and the packer's refusals.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/files/archive_format.h"
#include "runtime/files/file_channels.h"
#include "runtime/files/file_locator.h"
#include "runtime/platform/os_process.h"
#include "tests/files/files_fixture.h"
#include "tests/support/test_support.h"

namespace kvn::test {
namespace {

// Compressible but irregular bytes, like an image's.
std::string SampleBytes(size_t size, uint32_t seed) {
  // A linear congruential sequence supplies the noise. In each 64-byte block, bytes 0–39 repeat
  // the block index and bytes 40–63 are the top byte of the state, so bytes 0–39 are 0 and 64–103
  // are 1.
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) {
    seed = seed * 1103515245u + 12345u;
    bytes[i] = static_cast<char>((i % 64 < 40) ? (i / 64) & 0xFF : seed >> 24);
  }
  return bytes;
}

// The packer's arguments are the executable, the output and then the entries. The tests below
// expect exit status 0 on success, 1 on refusal and 2 on a usage error.
ProcessResult RunPacker(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {BuiltProgram("zorvik-pack")};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProcess(argv, {});
}

class ArchiveTest : public FilesTest {
 protected:
  // The source executable, font, level, and an empty file are packed into "packed", and a locator
  // is pointed at it with the archive on.
  void SetUp() override {
    FilesTest::SetUp();
    std::filesystem::create_directories(File("src/Media"));
    font_ = SampleBytes(50000, 7);
    // CRLF line ends let the channel test check that ReadLine returns lines without them.
    level_ = "line one\r\nline two\r\n";
    WriteFile(File("src/game"), "#!/bin/sh\necho a game\n");
    WriteFile(File("src/Media/SmalFont.png"), font_);
    WriteFile(File("src/level.txt"), level_);
    // A zero-length entry checks that an empty file is still found and yields a reference of size
    // 0.
    WriteFile(File("src/empty.dat"), "");
    const ProcessResult packed = RunPacker({File("src/game"), File("packed"), File("src/Media/SmalFont.png"),
                                            File("src/level.txt"), File("src/empty.dat")});
    ASSERT_EQ(packed.exitStatus, 0) << packed.err;
    locator_ = FileLocator{true, File("packed"), {}, {}};
  }

  std::string Locate(const std::string& name, bool toMemory = true) {
    std::string result;
    found_ = LocateFile(locator_, name, &result, toMemory);
    return result;
  }

  std::string font_, level_;
  FileLocator locator_;
  bool found_ = false;
};

TEST_F(ArchiveTest, PackedCopyKeepsTheExecutableAndItsMode) {
  // The packed file must begin with the executable's bytes unchanged. Its last 7 bytes start with
  // "deZ", followed by a 4-byte directory offset.
  const std::string packed = ReadFile(File("packed"));
  const std::string game = ReadFile(File("src/game"));
  EXPECT_EQ(packed.substr(0, game.size()), game);
  EXPECT_LT(packed.size(), game.size() + font_.size() / 2) << "the font should compress";
  EXPECT_EQ(packed.substr(packed.size() - 7, 3), "deZ");
#ifdef _WIN32
  GTEST_SKIP() << "Windows files have no permission bits to keep";
#endif
  namespace fs = std::filesystem;
  // The source is given mode 0755 so the test can see that the packer copies exactly that mode
  // onto its output.
  fs::permissions(File("src/game"), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                        fs::perms::others_read | fs::perms::others_exec);
  ASSERT_EQ(RunPacker({File("src/game"), File("packed2"), File("src/level.txt")}).exitStatus, 0);
  EXPECT_EQ(fs::status(File("packed2")).permissions() & fs::perms::all,
            fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                fs::perms::others_exec);
}

TEST_F(ArchiveTest, FindsEntriesByBareNameInAnyLetterCase) {
  // Lookup drops any folder part, whether written with slashes or backslashes, and ignores letter
  // case.
  for (const char* name : {"Media/smalfont.png", "SMALFONT.PNG", "x\\y\\SmalFont.Png"}) {
    const std::string result = Locate(name);
    EXPECT_TRUE(found_) << name;
    EXPECT_TRUE(IsMemoryReference(result)) << result;
    EXPECT_EQ(BlockText(LoadLocatedFile(result)), font_) << name;
  }
  EXPECT_EQ(BlockText(LoadLocatedFile(Locate("level.txt"))), level_);
  const std::string empty = Locate("empty.dat");
  EXPECT_TRUE(found_);
  EXPECT_EQ(empty.substr(0, 15), "mem://       0.");
  EXPECT_EQ(BlockText(LoadLocatedFile(empty)), "");
}

TEST_F(ArchiveTest, DiskFileWinsAndMissingFilesAreNotFound) {
  WriteFile(File("level.txt"), "from disk");
  // A file on disk is preferred and comes back by its plain name.
  EXPECT_EQ(Locate("level.txt"), "level.txt");
  EXPECT_TRUE(found_);
  EXPECT_EQ(BlockText(LoadLocatedFile("level.txt")), "from disk");

  EXPECT_EQ(Locate("Media/missing.png"), "");
  EXPECT_FALSE(found_);
  EXPECT_TRUE(locator_.archiveEnabled) << "a miss in a good archive keeps it on";

  // A directory of that name on disk does not count; the archive's entry is used.
  std::filesystem::create_directories(File("Media/SmalFont.png"));
  EXPECT_TRUE(IsMemoryReference(Locate("Media/SmalFont.png")));
  // An empty name finds nothing.
  EXPECT_EQ(Locate(""), "");
  EXPECT_FALSE(found_);
}

TEST_F(ArchiveTest, EntryNamesAreComparedWhole) {
  std::vector<uint8_t> archive;
  const std::string data = "abc";
  // The archive is built in memory, so stored names can carry a folder and a suffix that the
  // packer would not produce.
  ASSERT_TRUE(archive::BuildArchive(
      {{"gfx/smalfont.png", archive::PackEntry(reinterpret_cast<const uint8_t*>(data.data()), data.size())},
       {"smalfont.png.bak", archive::PackEntry(reinterpret_cast<const uint8_t*>(data.data()), data.size())}},
      &archive));
  MemoryBlock keep;
  locator_.archiveName = MemoryName(std::string(archive.begin(), archive.end()), &keep);
  // A stored name is compared whole: "gfx/smalfont.png" does not match the bare name smalfont.png,
  // and the ".bak" entry does not match it by prefix.
  EXPECT_EQ(Locate("Media/smalfont.png"), "");
  EXPECT_FALSE(found_);
  EXPECT_EQ(BlockText(LoadLocatedFile(Locate("x/SMALFONT.PNG.BAK"))), "abc");
}

// An executable with no trailer turns archiveEnabled off for the whole locator. After that the
// lookup falls back to the plain name with found false.
TEST_F(ArchiveTest, ExecutableWithoutTrailerSwitchesTheArchiveOffForGood) {
  locator_.archiveName = File("src/game");
  EXPECT_EQ(Locate("level.txt"), "level.txt");
  EXPECT_FALSE(found_);
  EXPECT_FALSE(locator_.archiveEnabled);
  // Later misses do not look at the archive again, even a good one.
  locator_.archiveName = File("packed");
  EXPECT_EQ(Locate("level.txt"), "level.txt");
  EXPECT_FALSE(found_);

  // A file that does not exist and an empty archive name both switch the archive off in the same
  // way.
  FileLocator missing{true, File("no-such-executable"), {}, {}};
  std::string result;
  EXPECT_FALSE(LocateFile(missing, "level.txt", &result, true));
  EXPECT_FALSE(missing.archiveEnabled);
  FileLocator unnamed{true, "", {}, {}};
  EXPECT_FALSE(LocateFile(unnamed, "level.txt", &result, true));
  EXPECT_FALSE(unnamed.archiveEnabled);
}

TEST_F(ArchiveTest, CorruptOrTruncatedArchivesNeverCrash) {
  const std::string good = ReadFile(File("packed"));
  const size_t end = good.size();
  // The directory's first entry is SmalFont.png (12 letters): its data position follows the name.
  const size_t directory =
      end + static_cast<int32_t>(static_cast<uint8_t>(good[end - 4]) | static_cast<uint8_t>(good[end - 3]) << 8 |
                                 static_cast<uint8_t>(good[end - 2]) << 16 | static_cast<uint8_t>(good[end - 1]) << 24);
  ASSERT_EQ(good[directory], 12);
  const size_t dataPositionField = directory + 13;
  const size_t storedSizeField = directory + 17;
  auto setInt32 = [](std::string bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
    return bytes;
  };
  const int32_t dataPosition = static_cast<int32_t>(static_cast<uint8_t>(good[dataPositionField]) |
                                                    static_cast<uint8_t>(good[dataPositionField + 1]) << 8 |
                                                    static_cast<uint8_t>(good[dataPositionField + 2]) << 16 |
                                                    static_cast<uint8_t>(good[dataPositionField + 3]) << 24);
  // The data position is also relative to the end. The first 4 bytes at that place hold the
  // unpacked size, which is why a stored size below 4 appears as a case.
  const size_t data = end + dataPosition;

  struct Case {
    const char* what;
    std::string bytes;
    bool archiveOn;  // afterwards
    bool found;      // then always an empty file
  };
  std::string trashedStream = good;
  for (size_t i = data + 8; i < data + 200; ++i) trashedStream[i] = static_cast<char>(0xFF);
  // Damage to the trailer or the directory position switches the archive off. Damage inside one
  // entry keeps the archive on and reports the file as found but empty.
  const Case cases[] = {
      {"an empty file", "", false, false},
      {"the trailer cut off", good.substr(0, end - 3), false, false},
      {"a directory position beyond the end", setInt32(good, end - 4, 0x7FFFFFF0), false, false},
      {"the data position outside", setInt32(good, dataPositionField, 0x7FFFFFF0), true, true},
      {"a stored size beyond the end", setInt32(good, storedSizeField, 0x7FFFFFF0), true, true},
      {"a stored size below 4", setInt32(good, storedSizeField, 2), true, true},
      {"a stored size cutting the stream", setInt32(good, storedSizeField, 100), true, true},
      {"an unpacked size of 4 GiB", setInt32(good, data, 0xFFFFFFFF), true, true},
      {"an unpacked size beyond the stream", setInt32(good, data, 50001), true, true},
      {"a trashed stream", trashedStream, true, true},
      {"a directory entry running into the trailer",
       std::string("\xC8"
                   "abc"
                   "deZ\xF5\xFF\xFF\xFF",
                   11),
       true, false},
  };
  for (const Case& c : cases) {
    MemoryBlock keep;
    FileLocator locator{true, MemoryName(c.bytes, &keep), {}, {}};
    std::string result;
    const bool found = LocateFile(locator, "SmalFont.png", &result, true);
    EXPECT_EQ(found, c.found) << c.what;
    EXPECT_EQ(locator.archiveEnabled, c.archiveOn) << c.what;
    if (found) {
      EXPECT_EQ(BlockText(LoadLocatedFile(result)), "") << c.what;
    }
  }
  // The same on disk, as the executable would be.
  WriteFile(File("truncated"), good.substr(0, end / 2));
  FileLocator locator{true, File("truncated"), {}, {}};
  std::string result;
  EXPECT_FALSE(LocateFile(locator, "level.txt", &result, true));

  WriteFuzzSeed("archive", "packed", good);
  WriteFuzzSeed("archive", "cut-stream", setInt32(good, storedSizeField, 100));
}

// In memory mode each LocateFile call releases the previous block, so a reference goes stale,
// while a MemoryBlock that was already fetched keeps its bytes.
TEST_F(ArchiveTest, MemoryResultIsReleasedByTheNextCallUnlessAReaderHoldsIt) {
  const std::string first = Locate("level.txt");
  ASSERT_NE(FindMemoryBlock(first), nullptr);
  const MemoryBlock held = FindMemoryBlock(first);
  const std::string second = Locate("SmalFont.png");
  EXPECT_EQ(FindMemoryBlock(first), nullptr) << "a stale reference resolves to nothing";
  EXPECT_EQ(BlockText(held), level_) << "a reader keeps what it resolved";
  EXPECT_EQ(BlockText(LoadLocatedFile(second)), font_);
  EXPECT_EQ(FindMemoryBlock("mem://      10.deadbeef"), nullptr) << "a forged reference reads nothing";
}

// TMPDIR (or TMP on Windows) is pointed at a private folder, so the temporary file's place is
// known. The variable is restored before the last check.
TEST_F(ArchiveTest, TemporaryFileResultIsPrivateAndDeletedByTheNextCall) {
  TempDir temp;
#ifdef _WIN32
  const char* variable = "TMP";  // the first the system's temporary path reads
#else
  const char* variable = "TMPDIR";
#endif
  const std::string before = platform::EnvironmentValue(variable);
  platform::SetEnvironmentValue(variable, temp.path());
  // A link planted at the name the entry will get must not redirect the write.
  WriteFile(File("victim"), "keep me");
  const std::string expectedPrefix = temp.path() + "/dez";
  const std::string path = Locate("Level.TXT", false);
  ASSERT_TRUE(found_);
  ASSERT_EQ(path.substr(0, expectedPrefix.size()), expectedPrefix);
  // The file takes the entry's stored name, level.txt, not the spelling that was asked for.
  EXPECT_EQ(path.substr(path.size() - 9), "level.txt");
  EXPECT_EQ(ReadFile(path), level_);
#ifndef _WIN32
  EXPECT_EQ(std::filesystem::symlink_status(path).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
#endif
  // A miss also deletes the previous temporary file.
  EXPECT_EQ(Locate("nothing-here.png", false), "");
  EXPECT_FALSE(std::filesystem::exists(path));

  std::error_code linkError;
  // The error is caught in linkError instead of thrown, so the following checks still run.
  // Platforms without links simply leave the path free.
  std::filesystem::create_symlink(File("victim"), path, linkError);
  EXPECT_EQ(Locate("level.txt", false), path);
  EXPECT_EQ(ReadFile(path), level_);
  // The planted link is replaced by a regular file rather than followed, so the victim keeps its
  // contents.
  EXPECT_FALSE(std::filesystem::is_symlink(path));
  EXPECT_EQ(ReadFile(File("victim")), "keep me");
  // ReleaseLocatedFile deletes the last temporary file as well.
  ReleaseLocatedFile(locator_);
  EXPECT_FALSE(std::filesystem::exists(path));
  platform::SetEnvironmentValue(variable, before);
#ifndef _WIN32
  EXPECT_FALSE(linkError) << "the planted link was not made: " << linkError.message();
#endif
}

// Two channels stay readable together even though the general locator has moved on after the
// second open. A name that is not found gives 0 and error code 3.
TEST_F(ArchiveTest, ChannelsReadArchiveEntriesAndKeepTheirBlock) {
  CreateFileLocators(File("packed"));
  ASSERT_EQ(OpenChannel(0, "level.txt", 1), 1);
  ASSERT_EQ(OpenChannel(1, "SmalFont.png", 1), 1) << "the general locator moves on to another block";
  EXPECT_EQ(ReadLine(0), "line one");
  EXPECT_EQ(ReadLine(0), "line two");
  EXPECT_EQ(EndOfChannel(0), 1);
  const RtString head = ReadBytes(1, 100);
  EXPECT_EQ(std::string(head.data, head.length), font_.substr(0, 100));
  EXPECT_EQ(OpenChannel(2, "nowhere.txt", 1), 0);
  EXPECT_EQ(LastError().code, 3);
  // ReleaseFileLocators also clears the general locator.
  ReleaseFileLocators();
  EXPECT_EQ(GeneralLocator(), nullptr);
}

TEST_F(ArchiveTest, PackerRefusesWithAMessageAndNoOutput) {
  // 256 bytes is one past the 255-byte limit for a name.
  const std::string longName = File("src/" + std::string(256, 'n'));
  WriteFile(longName, "x");
  std::filesystem::create_directories(File("other"));
  // LEVEL.TXT in another folder clashes with level.txt, because entries are keyed by bare name
  // without regard to case.
  WriteFile(File("other/LEVEL.TXT"), "x");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const std::string out = File("out");
  const Case cases[] = {
      {{File("src/game"), out, File("src/missing.png")}, "missing.png"},
      {{File("src/nogame"), out, File("src/level.txt")}, "nogame"},
      {{File("src/game"), out, File("src/level.txt"), File("other/LEVEL.TXT")}, "same name"},
      {{File("src/game"), out, longName}, "longer than 255 bytes"},
      {{File("src/game"), out, File("src")}, "not a regular file"},
      {{File("src/game"), File("src/game"), File("src/level.txt")}, "is the executable itself"},
      {{File("src/game"), File("src/../src/game"), File("src/level.txt")}, "is the executable itself"},
  };
  for (const Case& c : cases) {
    const ProcessResult result = RunPacker(c.args);
    EXPECT_EQ(result.exitStatus, 1) << c.message;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_FALSE(std::filesystem::exists(out)) << c.message;
  }
  EXPECT_EQ(ReadFile(File("src/game")), "#!/bin/sh\necho a game\n");
  // No ".partial" leftover may remain from any refused run.
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
    EXPECT_EQ(entry.path().filename().string().find(".partial"), std::string::npos) << entry.path();
  }
  // Giving only the executable is a usage error, exit status 2.
  EXPECT_EQ(RunPacker({File("src/game")}).exitStatus, 2) << "usage";
}

}  // namespace
}  // namespace kvn::test
