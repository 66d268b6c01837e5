// File-system operations, MatchWildcard's table, CopyFile, and the line store with its write-back.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "runtime/files/file_system.h"
#include "runtime/files/line_store.h"
#include "tests/files/files_fixture.h"

namespace kvn::test {
namespace {

using FileSystemTest = FilesTest;

TEST(MatchWildcard, Patterns) {
  struct Case {
    const char* pattern;
    const char* name;
    int32_t match;
  };
  // Matching is case-blind and covers the whole name. "?" takes exactly one character but not a
  // dot ("a?c" fails on "a.c", "*?" fails on "."). "*.*" also matches names with no dot, including
  // the empty one.
  const Case cases[] = {
      {"*.PNG", "map.png", 1},
      {"a?c", "a.c", 0},
      {"a?c", "abc", 1},
      {"*.*", "noextension", 1},
      {"*.*", "", 1},
      {"*", "", 1},
      {"", "", 1},
      {"", "a", 0},
      {"a", "", 0},
      {"*", "anything.at.all", 1},
      {"**a", "bba", 1},
      {"a*", "a", 1},
      {"a*b*c", "aXbYbZc", 1},
      {"a*b*c", "aXbYbZ", 0},
      {"*ab", "aab", 1},
      {"*ab", "abab", 1},
      {"*ab", "abac", 0},
      {"map?.png", "MAP1.PNG", 1},
      {"????", "abc", 0},
      {"?*", "", 0},
      {"*.png", "map.png.bak", 0},
      {"W*.WAV", "woof3.wav", 1},
      {"*?", ".", 0},
      {"a*", "b", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchWildcard(c.pattern, c.name), c.match) << c.pattern << " against " << c.name;
  }
}

TEST(NameHelpers, SlashesAndCaseBlindOrder) {
  RtString path("C:\\Games\\Zorvik\\");
  // The separators are rewritten in place, and the result is 16, the path's length, not the three
  // backslashes replaced.
  EXPECT_EQ(ToForwardSlashes(path), 16);
  EXPECT_EQ(path, "C:/Games/Zorvik/");
  EXPECT_EQ(CompareNamesNoCase("Map.PNG", "map.png"), 0);
  EXPECT_LT(CompareNamesNoCase("apple", "Banana"), 0);
  EXPECT_GT(CompareNamesNoCase("b", "A"), 0);
  // A name that is a prefix of another sorts first.
  EXPECT_LT(CompareNamesNoCase("ab", "abc"), 0);
}

TEST_F(FileSystemTest, DirectoriesAndExistence) {
  // GetCurrentDir ends with a slash, including after changing into a subfolder.
  EXPECT_EQ(GetCurrentDir(), RtString((dir_.path() + "/").c_str()));
  EXPECT_EQ(MakeDirectory("sub"), 1);
  EXPECT_EQ(MakeDirectory("sub"), 0);
  EXPECT_EQ(SetCurrentDir("sub"), 1);
  EXPECT_EQ(GetCurrentDir(), RtString((dir_.path() + "/sub/").c_str()));
  EXPECT_EQ(SetCurrentDir(".."), 1);
  EXPECT_EQ(SetCurrentDir("nowhere"), 0);
  // A failed SetCurrentDir sets code 3, and the next successful one clears it back to 0.
  EXPECT_EQ(LastError().code, 3);
  EXPECT_EQ(SetCurrentDir("sub\\..\\sub"), 1) << "backslashes separate folders too";
  EXPECT_EQ(LastError().code, 0);
  SetCurrentDir("/");
#if defined(_WIN32)
  EXPECT_EQ(std::string(GetCurrentDir().c_str()).substr(1), ":/") << "the drive's root, no second slash";
#else
  EXPECT_EQ(GetCurrentDir(), "/") << "no second slash";
#endif
  SetCurrentDir(dir_.path().c_str());

  WriteFile(File("sub/f.txt"), "12345");
  EXPECT_EQ(IsFile("sub/f.txt"), 1);
  EXPECT_EQ(IsDirectory("sub/f.txt"), 0);
  EXPECT_EQ(IsFile("sub"), 0);
  EXPECT_EQ(IsDirectory("sub"), 1);
  EXPECT_EQ(IsFile("missing"), 0);
  EXPECT_EQ(IsDirectory(""), 0);
  // RemoveFile takes files and empty directories, returning nonzero on success. A directory with
  // contents stays and gives 0, as does a name already gone.
  EXPECT_EQ(RemoveFile("sub"), 0) << "a directory that is not empty stays";
  EXPECT_NE(RemoveFile("sub/f.txt"), 0);
  EXPECT_NE(RemoveFile("sub"), 0);
  EXPECT_EQ(IsDirectory("sub"), 0);
  EXPECT_EQ(RemoveFile("sub"), 0);
}

TEST_F(FileSystemTest, FileSizeOfDiskFilesAndBlocks) {
  WriteFile(File("five.txt"), "12345");
  std::filesystem::create_directories(File("dir"));
  MemoryBlock keep;
  const std::string memoryName = MemoryName("abc", &keep);
  struct Case {
    std::string name;
    int32_t size;
    int32_t code;
  };
  for (const Case& c :
       {Case{"five.txt", 5, 0}, Case{memoryName, 3, 0}, Case{"missing", 0, 3}, Case{"dir", 0, 3}, Case{"", 0, 3}}) {
    // Starts from 9 so a success must clear the code to 0, while a missing file, a directory or an
    // empty name gives size 0 and code 3.
    SetLastError(9);
    EXPECT_EQ(FileSize(c.name.c_str()), c.size) << c.name;
    EXPECT_EQ(LastError().code, c.code) << c.name;
  }
}

TEST_F(FileSystemTest, CopyFile) {
  std::string big(10000, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  WriteFile(File("big.bin"), big);
  WriteFile(File("copy.bin"), "an older, longer destination file that must be replaced whole");
  // The longer old destination must be replaced whole, not overwritten only over its first bytes.
  CopyFile("big.bin", "copy.bin");
  EXPECT_EQ(LastError().code, 0);
  EXPECT_EQ(ReadFile(File("copy.bin")), big);

  MemoryBlock keep;
  CopyFile(MemoryName("from memory", &keep).c_str(), "mem.txt");
  EXPECT_EQ(ReadFile(File("mem.txt")), "from memory");

  // A missing source must not create the destination. A memory name as destination, a missing
  // folder, or the source itself each fails with code 3.
  CopyFile("missing", "never.txt");
  EXPECT_EQ(LastError().code, 3);
  EXPECT_FALSE(std::filesystem::exists(File("never.txt")));
  CopyFile("big.bin", MemoryName("x", &keep).c_str());
  EXPECT_EQ(LastError().code, 3);
  CopyFile("big.bin", "nofolder/x.bin");
  EXPECT_EQ(LastError().code, 3);
  CopyFile("big.bin", "big.bin");
  EXPECT_EQ(LastError().code, 3) << "the open source cannot be replaced";
  // The failed self-copy leaves the source untouched.
  EXPECT_EQ(ReadFile(File("big.bin")), big);
}

TEST_F(FileSystemTest, ReplaceFileContentSwapsTheWholeFileOrNothing) {
  WriteFile(File("table.ini"), "old table\r\n");
  // The content length counts, so the embedded zero byte is written, and no temporary .new file
  // may remain afterwards.
  EXPECT_EQ(ReplaceFileContent("table.ini", RtString("new\0table", 9)), 1);
  EXPECT_EQ(LastError().code, 0);
  EXPECT_EQ(ReadFile(File("table.ini")), std::string("new\0table", 9));
  EXPECT_FALSE(std::filesystem::exists(File("table.ini.new")));

  EXPECT_EQ(ReplaceFileContent("nofolder/table.ini", "x"), 0);
  EXPECT_EQ(LastError().code, 3);
  std::filesystem::create_directory(File("dir"));
  // Failure here must leave the directory in place and no dir.new beside it.
  EXPECT_EQ(ReplaceFileContent("dir", "x"), 0) << "a directory is not replaced by a file";
  EXPECT_TRUE(std::filesystem::is_directory(File("dir")));
  EXPECT_FALSE(std::filesystem::exists(File("dir.new")));
  EXPECT_EQ(ReplaceFileContent("", "x"), 0);
}

TEST_F(FileSystemTest, LineStoreReadsChangesAndWritesBack) {
  WriteFile(File("a.txt"), "zero\r\none \t\r\n\r\nthree\n");
  EXPECT_EQ(GetFileLine("a.txt", 0), "zero");
  // Trailing characters below 32 are stripped: "one \t" gives "one ". An empty line gives NO_DATA.
  // Index 255 still gives NO_DATA with no error, while 256 sets code 7.
  EXPECT_EQ(GetFileLine("a.txt", 1), "one ") << "trailing characters below 32 go, the blank stays";
  EXPECT_EQ(GetFileLine("a.txt", 2), "NO_DATA");
  EXPECT_EQ(GetFileLine("a.txt", 255), "NO_DATA");
  EXPECT_EQ(GetFileLine("a.txt", 256), "NO_DATA");
  EXPECT_EQ(LastError().code, 7);
  // Put returns its code: 7 for an index outside 0..255, 0 when the change is kept.
  EXPECT_EQ(PutFileLine("a.txt", 256, "x"), 7);
  EXPECT_EQ(PutFileLine("a.txt", -1, "x"), 7);
  EXPECT_EQ(PutFileLine("a.txt", 1, "ONE"), 0);
  EXPECT_EQ(LastError().code, 0);
  // Changes stay in the store until another file is taken up, so the disk file is still the
  // original.
  EXPECT_EQ(ReadFile(File("a.txt")), "zero\r\none \t\r\n\r\nthree\n") << "nothing written before the switch";

  // Taking up another file writes the changed one back, every line it had kept; the write-back
  // goes where the file was read even after the current directory changed.
  std::filesystem::create_directories(File("elsewhere"));
  SetCurrentDir("elsewhere");
  // Taking up b.txt writes a.txt back. Every line ends in CR LF, including the last, which only
  // had LF before. The missing b.txt gives NO_FILE and code 3 once, and NO_DATA afterwards.
  EXPECT_EQ(GetFileLine("b.txt", 0), "NO_FILE");
  EXPECT_EQ(LastError().code, 3);
  EXPECT_EQ(GetFileLine("b.txt", 0), "NO_DATA") << "only the first access reports the missing file";
  EXPECT_EQ(ReadFile(File("a.txt")), "zero\r\nONE\r\n\r\nthree\r\n");
  EXPECT_FALSE(std::filesystem::exists(File("elsewhere/a.txt")));

  EXPECT_EQ(PutFileLine("b.txt", 2, std::string(1500, 'L').c_str()), 0);
  FlushLineStore();
  EXPECT_EQ(ReadFile(File("elsewhere/b.txt")), "\r\n\r\n" + std::string(1023, 'L') + "\r\n");
  // The store keeps b.txt after a flush, so the line can still be read and a second flush rewrites
  // the same content.
  FlushLineStore();
  EXPECT_EQ(GetFileLine("b.txt", 2), RtString(std::string(1023, 'L').c_str()));
}

}  // namespace
}  // namespace kvn::test
