// The operating-system services of the platform layer, on whichever system the test runs: UTF-8
// names and "/" between folders, one opener at a time, new-only and link-refusing opens, reads at an
// offset, appends, unique files, the current folder, the temporary folder, the executable and the
// environment.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "runtime/platform/os_files.h"
#include "runtime/platform/os_process.h"
#include "tests/support/test_support.h"

namespace kvn::platform {
namespace {

namespace fs = std::filesystem;

// Builds the path from UTF-8 bytes through std::u8string, so std::filesystem reads the name as
// UTF-8 and not in the narrow code page; the tests check the services' results against the system
// through this.
fs::path Utf8(const std::string& name) { return fs::path(std::u8string(name.begin(), name.end())); }

// A name with letters beyond ASCII in every folder level: the services must not take it in a code page.
const std::string kWideName =
    "Gr\xC3\xBC\xC3\x9F"
    "e \xE2\x98\x83";  // "Grüße ☃"

// Reads at most 64 bytes in a single ReadFile call, which is enough for the short files here; a
// negative count from a failed read gives an empty string, so a failure shows up as a mismatch in
// the check.
std::string ReadAll(FileHandle file) {
  std::string text(64, '\0');
  const int64_t n = ReadFile(file, text.data(), text.size());
  text.resize(n < 0 ? 0 : static_cast<size_t>(n));
  return text;
}

// Restores an environment variable when the test ends.
class SavedVariable {
 public:
  // name_ is declared before value_, so it is set first and EnvironmentValue sees the moved name;
  // the value is taken before the test changes the variable.
  explicit SavedVariable(std::string name) : name_(std::move(name)), value_(EnvironmentValue(name_)) {}
  // A saved empty value goes back as an empty one, which, as the last test checks,
  // EnvironmentEntries then no longer lists.
  ~SavedVariable() { SetEnvironmentValue(name_, value_); }

 private:
  std::string name_, value_;
};

TEST(OsFiles, Utf8NamesAndForwardSlashesReachTheSameFile) {
  test::TempDir dir;
  const std::string folder = dir.File(kWideName);
  ASSERT_TRUE(MakeFolder(folder, false));
  PathInfo info;
  ASSERT_TRUE(QueryPath(folder, &info));
  EXPECT_TRUE(info.isDirectory);
  EXPECT_TRUE(fs::is_directory(Utf8(folder))) << "the folder has the name given, as the system spells it";

  // The file inside the wide-named folder has a wide name as well, so the folder level and the
  // file name both carry non-ASCII bytes.
  const std::string file = folder + "/" + kWideName + ".txt";
  const FileHandle written = OpenFile(file, kOpenWrite | kOpenCreateNew);
  ASSERT_NE(written, kNoFile) << FileErrorText(LastFileError());
  // "bytes\r\n" is 7 bytes; a size of 7 from both std::filesystem and QueryPath shows the write
  // neither added nor dropped a carriage return.
  EXPECT_TRUE(WriteFile(written, "bytes\r\n", 7));
  EXPECT_TRUE(CloseFile(written));
  EXPECT_EQ(fs::file_size(Utf8(file)), 7u);
  ASSERT_TRUE(QueryPath(file, &info));
  EXPECT_TRUE(info.isRegular);
  EXPECT_FALSE(info.isDirectory);
  EXPECT_EQ(info.size, 7);

  const FileHandle read = OpenFile(file, kOpenRead);
  ASSERT_NE(read, kNoFile);
  EXPECT_EQ(ReadAll(read), "bytes\r\n") << "no line-end translation";
  EXPECT_TRUE(CloseFile(read));

  const std::string renamed = folder + "/b.txt";
  ASSERT_TRUE(RenamePath(file, renamed));
  EXPECT_FALSE(QueryPath(file, &info));
  EXPECT_FALSE(RemoveFolder(folder)) << "a folder that holds a file stays";
  EXPECT_TRUE(RemoveFileName(renamed));
  EXPECT_FALSE(RemoveFileName(renamed)) << "already gone";
  EXPECT_TRUE(RemoveFolder(folder));
  EXPECT_FALSE(fs::exists(Utf8(folder)));
}

TEST(OsFiles, OpenFlagsKeepTheirPromises) {
  test::TempDir dir;
  const std::string name = dir.File("held.bin");
  test::WriteFile(name, "0123456789");

  EXPECT_EQ(OpenFile(name, kOpenWrite | kOpenCreateNew), kNoFile) << "new-only refuses an existing name";
  EXPECT_EQ(OpenFile(dir.File("missing"), kOpenRead), kNoFile);
  // LastFileError reports the failed open of the missing name just before, with a nonzero code and
  // some text for it.
  EXPECT_NE(LastFileError(), 0);
  EXPECT_FALSE(FileErrorText(LastFileError()).empty());

  const FileHandle first = OpenFile(name, kOpenRead | kOpenExclusive);
  ASSERT_NE(first, kNoFile);
  // Asked while this process holds the exclusive handle; after CloseFile the same question answers
  // false.
  EXPECT_TRUE(HeldByAnotherOpener(name));
  EXPECT_EQ(OpenFile(name, kOpenRead | kOpenExclusive), kNoFile) << "one opener at a time";

  // A read at an offset leaves the file pointer where it was.
  char piece[4] = {};
  // Offsets count from 0 over "0123456789": from 6 the read gives "6789", and from 8 only "89" is
  // left, so it returns 2. The ReadFile that follows starts at "012", which shows that reads at an
  // offset did not move the pointer from 0.
  EXPECT_EQ(ReadFileAt(first, 6, piece, 4), 4);
  EXPECT_EQ(std::string(piece, 4), "6789");
  EXPECT_EQ(ReadFileAt(first, 8, piece, 4), 2) << "short at the end";
  EXPECT_EQ(ReadFile(first, piece, 3), 3);
  EXPECT_EQ(std::string(piece, 3), "012");
  // On the 10-byte file, -2 from the end gives 8, and -3 from there gives 5, so the next four
  // bytes are "5678".
  EXPECT_EQ(SeekFile(first, -2, SeekFrom::kEnd), 8);
  EXPECT_EQ(SeekFile(first, -3, SeekFrom::kCurrent), 5);
  EXPECT_EQ(ReadFile(first, piece, 4), 4);
  EXPECT_EQ(std::string(piece, 4), "5678");
  EXPECT_TRUE(CloseFile(first));
  EXPECT_FALSE(HeldByAnotherOpener(name));

  // Opening for append with create on the existing file writes after its 10 bytes, for 12 in all.
  const FileHandle appending = OpenFile(name, kOpenAppend | kOpenCreate);
  ASSERT_NE(appending, kNoFile);
  EXPECT_TRUE(WriteFile(appending, "ab", 2));
  EXPECT_TRUE(CloseFile(appending));
  EXPECT_EQ(test::ReadFile(name), "0123456789ab");

  // Truncation happens at open, so FileInfo on the fresh handle reports size 0 before anything is
  // written.
  const FileHandle emptied = OpenFile(name, kOpenWrite | kOpenCreate | kOpenTruncate);
  ASSERT_NE(emptied, kNoFile);
  PathInfo info;
  EXPECT_TRUE(FileInfo(emptied, &info));
  EXPECT_EQ(info.size, 0);
  EXPECT_TRUE(CloseFile(emptied));
}

TEST(OsFiles, NoFollowRefusesALinkInTheNamesPlace) {
  test::TempDir dir;
  test::WriteFile(dir.File("target"), "secret");
  std::error_code error;
  // The error_code overload keeps create_symlink from throwing, so a system that refuses links
  // skips the test instead of failing it.
  fs::create_symlink(Utf8(dir.File("target")), Utf8(dir.File("link")), error);
  if (error) GTEST_SKIP() << "this system lets no unprivileged user make a link: " << error.message();
  // The no-follow open refuses the link even with create set, and the target's text stays
  // unchanged.
  EXPECT_EQ(OpenFile(dir.File("link"), kOpenAppend | kOpenCreate | kOpenNoFollow), kNoFile);
  EXPECT_EQ(test::ReadFile(dir.File("target")), "secret");
  PathInfo info;
  ASSERT_TRUE(QueryPathNoFollow(dir.File("link"), &info));
  EXPECT_FALSE(info.isRegular) << "the link itself";
  ASSERT_TRUE(QueryPath(dir.File("link"), &info));
  EXPECT_TRUE(info.isRegular) << "what it names";
  EXPECT_TRUE(RemoveFileName(dir.File("link")));
  EXPECT_EQ(test::ReadFile(dir.File("target")), "secret") << "removing the link leaves its target";
}

TEST(OsFiles, UniqueFilesBesideAName) {
  test::TempDir dir;
  const std::string base = dir.File(kWideName);
  std::set<std::string> names;
  for (int i = 0; i < 3; ++i) {
    std::string path;
    // Each call uses the same base; every path starts with the base and a dot, and the set of
    // three shows that no path repeats while the earlier files still exist.
    const FileHandle file = CreateUniqueFile(base, &path);
    ASSERT_NE(file, kNoFile);
    EXPECT_EQ(path.rfind(base + ".", 0), 0u) << path;
    EXPECT_TRUE(WriteFile(file, "x", 1));
    EXPECT_TRUE(CloseFile(file));
    names.insert(path);
  }
  EXPECT_EQ(names.size(), 3u);
}

TEST(OsFiles, CurrentFolderRoundTripsAUtf8Name) {
  test::TempDir dir;
  // The current folder belongs to the whole process, so it is changed back to start, and the
  // failed change to a missing folder must leave it there.
  const std::string start = CurrentFolder();
  ASSERT_FALSE(start.empty());
  EXPECT_TRUE(IsAbsolutePath(start)) << start;
  EXPECT_EQ(start.find('\\'), std::string::npos) << "\"/\" between folders: " << start;
  const std::string folder = dir.File(kWideName);
  ASSERT_TRUE(MakeFolder(folder, true));
  ASSERT_TRUE(ChangeCurrentFolder(folder));
  const std::string now = CurrentFolder();
  // A relative name goes to the current folder, so the 8 bytes of "relative" must land inside the
  // wide-named folder.
  test::WriteFile("here.txt", "relative");
  EXPECT_TRUE(ChangeCurrentFolder(start));
  EXPECT_EQ(Utf8(now).filename(), Utf8(kWideName));
  EXPECT_EQ(fs::file_size(Utf8(folder + "/here.txt")), 8u) << "written where the current folder was";
  EXPECT_FALSE(ChangeCurrentFolder(dir.File("missing")));
  EXPECT_EQ(CurrentFolder(), start);
}

TEST(OsFiles, AbsolutePaths) {
  struct Case {
    const char* path;
    bool absolute;
  };
#ifdef _WIN32
  // On Windows a drive letter with either slash, a "//" server name and a leading "/" all count as
  // absolute, while a drive letter with no slash after it does not.
  const Case cases[] = {{"C:/Games", true}, {"c:\\Games", true},   {"//server/share", true},
                        {"/rooted", true},  {"C:relative", false}, {"Media/x.png", false},
                        {"", false}};
#else
  // Elsewhere only a leading "/" makes a path absolute, so "C:/Games" counts as relative; the
  // empty path is relative on every system.
  const Case cases[] = {{"/tmp", true}, {"/", true},         {"Media/x.png", false},
                        {"./a", false}, {"C:/Games", false}, {"", false}};
#endif
  for (const Case& c : cases) EXPECT_EQ(IsAbsolutePath(c.path), c.absolute) << c.path;
}

TEST(OsProcess, TemporaryFolderFollowsTheUsersSetting) {
  test::TempDir dir;
#ifdef _WIN32
  const char* variable = "TMP";  // the first the system's temporary path reads
#else
  const char* variable = "TMPDIR";
#endif
  // Saved before the first change, so the user's setting returns when the test ends.
  SavedVariable saved(variable);
  SetEnvironmentValue(variable, dir.path());
  // TempFolder ends in exactly one "/" whether or not the setting had one.
  EXPECT_EQ(TempFolder(), dir.path() + "/");
  SetEnvironmentValue(variable, dir.path() + "/");
  EXPECT_EQ(TempFolder(), dir.path() + "/") << "one slash at the end, never two";
#ifndef _WIN32
  // An empty TMPDIR falls back to "/tmp/".
  SetEnvironmentValue(variable, "");
  EXPECT_EQ(TempFolder(), "/tmp/");
#endif
}

TEST(OsProcess, ExecutableIsThisTestProgram) {
  const std::string path = ExecutablePath();
  ASSERT_FALSE(path.empty());
  EXPECT_TRUE(IsAbsolutePath(path)) << path;
  EXPECT_EQ(path.find('\\'), std::string::npos) << "\"/\" between folders: " << path;
  // stem drops any extension, so the check holds for a name ending in ".exe" as well.
  EXPECT_EQ(Utf8(path).stem(), "test_platform");
  PathInfo info;
  ASSERT_TRUE(QueryPath(path, &info));
  EXPECT_TRUE(info.isRegular);
}

TEST(OsProcess, EnvironmentInUtf8) {
  const std::string name = "KVN_OS_SERVICES_TEST";
  SavedVariable saved(name);
  // The wide value comes back unchanged and is listed as one "NAME=value" entry.
  SetEnvironmentValue(name, kWideName);
  EXPECT_EQ(EnvironmentValue(name), kWideName);
  bool listed = false;
  for (const std::string& entry : EnvironmentEntries()) listed = listed || entry == name + "=" + kWideName;
  EXPECT_TRUE(listed);
  // Setting an empty value reads back as empty, and no entry then begins with "NAME=".
  SetEnvironmentValue(name, "");
  EXPECT_EQ(EnvironmentValue(name), "");
  for (const std::string& entry : EnvironmentEntries()) EXPECT_NE(entry.rfind(name + "=", 0), 0u) << entry;
}

}  // namespace
}  // namespace kvn::platform
