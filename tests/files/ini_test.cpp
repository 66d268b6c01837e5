// The INI store: the parse rules line by line, case-blind look-up, changes and deletions, and the
// write-back when another file is opened, at close and at program end.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "runtime/files/file_system.h"
#include "runtime/files/ini_store.h"
#include "tests/files/files_fixture.h"

namespace kvn::test {
namespace {

// Opening an empty name ends the settings store, writing it to its file first only when something
// changed; TearDown and WrittenBack both rely on that.
class IniTest : public FilesTest {
 protected:
  // Runs before the base TearDown, so any write-back is done before the starting folder is
  // restored and the locators are released.
  void TearDown() override {
    OpenSettingsFile("");
    FilesTest::TearDown();
  }
  // Writes the store back (through a change that changes nothing) and returns the file.
  std::string WrittenBack(const std::string& name) {
    OpenSettingsFile("");
    return ReadFile(File(name));
  }
};

std::string Get(const char* section, const char* key) { return GetSetting(section, key, "<none>").c_str(); }

// Each case rewrites and reopens case.ini; nothing is put, so closing the previous store writes
// nothing back over the next file. Every file also becomes a seed for the ini fuzz target.
TEST_F(IniTest, ParseRules) {
  struct Case {
    const char* what;
    std::string file;
    const char* section;
    const char* key;
    std::string value;
  };
  // Examples: "[My Section]" is section My; in the duplicates case the first k=1 is found, and a
  // second [s] is never searched, so its j is missing. The zero-byte file is built with a length
  // of 12 to keep the bytes after the zero.
  const Case cases[] = {
      {"value with a trailing blank", "; comment\n[a]\nx = 1 \n[b]\n", "a", "x", "1 "},
      {"section without keys", "[a]\nx=1\n[b]\n", "b", "", "<none>"},
      {"header name ends at a blank", "[My Section]\nk=v\n", "My", "k", "v"},
      {"header with blanks inside the brackets", "[  spaced ]\nk=v\n", "spaced", "k", "v"},
      {"keys before any header", "k=v\n[s]\nk=w\n", "", "k", "v"},
      {"an empty header keeps the section name", "[]\nk=v\n", "", "k", "v"},
      {"leading blanks, tabs and CR", " \t\r k\t=\t v\r\n", "", "k", "v"},
      {"no equals sign", "[s]\nkey value\n", "s", "key", "<none>"},
      {"empty value", "[s]\nk=\n", "s", "k", "<none>"},
      {"blank value", "[s]\nk=   \n", "s", "k", "<none>"},
      {"equals sign in the value", "[s]\nk=a=b\n", "s", "k", "a=b"},
      {"first duplicate wins", "[s]\nk=1\nk=2\n[s]\nk=3\n", "s", "k", "1"},
      {"duplicate section: the first is found", "[s]\nk=1\n[s]\nj=2\n", "s", "j", "<none>"},
      {"key ends at a blank", "[s]\nmy key=v\n", "s", "my", "<none>"},
      {"comment after blanks", "[s]\n  ;k=v\n", "s", ";k", "<none>"},
      {"case-blind names", "[Video]\nWidth=640\n", "VIDEO", "width", "640"},
      {"zero byte ends the line", std::string("[s]\nk=ab\0cd\n", 12), "s", "k", "ab"},
  };
  int seed = 0;
  for (const Case& c : cases) {
    WriteFile(File("case.ini"), c.file);
    OpenSettingsFile("case.ini");
    EXPECT_EQ(Get(c.section, c.key), c.value) << c.what;
    WriteFuzzSeed("ini", "case" + std::to_string(seed++), c.file);
  }
}

// The file is rebuilt from the store: the comment and the key-less [b] are dropped, "x = 1 " comes
// back as "x=1 ", and lines end in CR LF.
TEST_F(IniTest, WrittenBackWholeWithoutComments) {
  WriteFile(File("s.ini"), "; comment\n[a]\nx = 1 \n[b]\n");
  OpenSettingsFile("s.ini");
  PutSetting("a", "x", "1 ");
  EXPECT_EQ(WrittenBack("s.ini"), "[a]\r\nx=1 \r\n");
}

// Trace of section one: deleting a moves c into its slot (c, b), b becomes 20 in place, and d is
// appended. Deleting section One moves the last section, four, into its place, giving four, two,
// three.
TEST_F(IniTest, ChangesAndDeletions) {
  WriteFile(File("s.ini"), "[one]\na=1\nb=2\nc=3\n[two]\nk=v\n[three]\nk=w\n");
  OpenSettingsFile("s.ini");
  PutSetting("ONE", "A", "");        // the last pair takes its place
  PutSetting("one", "b", "20");      // replaced in place
  PutSetting("one", "d", "4");       // appended
  PutSetting("four", "k", "");       // creates the section, nothing more
  PutSetting("one", "missing", "");  // nothing
  PutSetting("One", "", "");         // the last section (four) takes the first place
  EXPECT_EQ(Get("one", "b"), "<none>");
  EXPECT_EQ(WrittenBack("s.ini"), "[four]\r\n[two]\r\nk=v\r\n[three]\r\nk=w\r\n");
}

// The deleted a's slot goes to the last pair c, so the order becomes c, b, d.
TEST_F(IniTest, EditsInPlaceOrder) {
  WriteFile(File("s.ini"), "[one]\na=1\nb=2\nc=3\n");
  OpenSettingsFile("s.ini");
  PutSetting("one", "a", "");
  PutSetting("one", "b", "20");
  PutSetting("one", "d", "4");
  EXPECT_EQ(WrittenBack("s.ini"), "[one]\r\nc=3\r\nb=20\r\nd=4\r\n");
}

// A section made by a deletion and the deletion of a missing key do not count as changes, so the
// file keeps its LF endings.
TEST_F(IniTest, NothingChangedNothingWritten) {
  WriteFile(File("s.ini"), "[s]\nk=v\n");
  OpenSettingsFile("s.ini");
  PutSetting("new", "k", "");
  PutSetting("s", "missing", "");
  EXPECT_EQ(WrittenBack("s.ini"), "[s]\nk=v\n");
  EXPECT_EQ(Get("s", "k"), "<none>") << "the store is closed";
}

// first.ini is written back to the folder that was current when it was opened, not to elsewhere.
TEST_F(IniTest, WriteBackWhenAnotherFileOpensAndAtExit) {
  OpenSettingsFile("first.ini");  // missing: an empty store
  EXPECT_EQ(Get("s", "k"), "<none>");
  PutSetting("s", "k", "v");
  std::filesystem::create_directories(File("elsewhere"));
  SetCurrentDir("elsewhere");
  OpenSettingsFile("second.ini");
  EXPECT_EQ(ReadFile(File("first.ini")), "[s]\r\nk=v\r\n") << "written where it was opened";
  PutSetting("t", "k", "w");
  FlushSettings();
  EXPECT_EQ(ReadFile(File("elsewhere/second.ini")), "[t]\r\nk=w\r\n");
}

// A store opened from a memory block drops its changes on close, so the test folder stays empty.
TEST_F(IniTest, ArchiveFilesAreNeverWrittenBack) {
  MemoryBlock keep;
  const std::string memoryName = MemoryName("[s]\nk=v\n", &keep);
  OpenSettingsFile(memoryName.c_str());
  EXPECT_EQ(Get("s", "k"), "v");
  PutSetting("s", "k", "changed");
  OpenSettingsFile("");
  EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
}

}  // namespace
}  // namespace kvn::test
