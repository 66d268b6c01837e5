// The local hiscore table: insertion (equal scores below, the lowest row lost), the name entry
// rules, the 30-line encrypted file and its round trip, a missing or short file at start-up, and
// a file that cannot be written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/game_state.h"
#include "game/hiscore_table.h"
#include "runtime/files/cipher.h"
#include "tests/game/game_fixture.h"

namespace zorvik::test {
namespace {

using kvn::test::ReadFile;
using kvn::test::SplitLines;
using kvn::test::WriteFile;

// Fixture in which every test starts from the default table; its helpers build hiscore file text
// directly, so tests need not go through the game's writer.
class HiScore : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    // Must follow GameTest::SetUp; the defaults are 1000 * (i + 1) in row i, all named BRISKWELL
    // and flagged sent (1), as the missing-file test checks.
    SetDefaultHiScores();
  }
  static std::string Encrypted(const std::string& text) {
    return kvn::EncryptText(kHiScoreFileKey, text.c_str()).c_str();
  }
  // The file of the rows (name, score text, sent text).
  static std::string FileOf(const std::vector<std::vector<std::string>>& rows) {
    std::string text;
    for (const auto& row : rows) {
      // Each field becomes its own encrypted line ending in "\r\n", so a row is three lines and
      // ten rows make the 30-line file.
      for (const std::string& field : row) text += Encrypted(field) + "\r\n";
    }
    return text;
  }
};

TEST_F(HiScore, InsertionPlacesBelowEqualScoresAndDropsTheLowestRow) {
  struct Case {
    double score;
    int index;
  };
  // Each case pairs a score with the row it must land in. 5000 ties the default row 4, goes below
  // it and lands at 3; 10001 tops 10000 at 9; 1001 just beats 1000 at 0; 9999.5 falls between 9000
  // and 10000 at 8.
  const Case cases[] = {{5000, 3}, {10001, 9}, {1001, 0}, {9999.5, 8}};
  for (const Case& c : cases) {
    SetDefaultHiScores();
    HiScoreNames(9) = "TOP";
    HiScoreSent(1) = 0;  // row 1 (2000) waits to be sent; its flag moves with it
    PlayerScore = c.score;
    EntryName = "NEW";
    InsertHiScore();
    for (int i = 0; i < 10; ++i) {
      // Rows under the new one have moved down one place, so row i holds the default of row i + 1
      // and the old 1000 is gone. Rows above it keep their defaults.
      double expected = i < c.index ? 1000 * (i + 2) : i == c.index ? c.score : 1000 * (i + 1);
      EXPECT_EQ(HiScores(i), expected) << c.score << " row " << i;
    }
    EXPECT_EQ(HiScoreNames(c.index), "NEW");
    EXPECT_EQ(HiScoreSent(c.index), 0);
    if (c.index >= 1) {
      EXPECT_EQ(HiScoreSent(0), 0) << "the 2000 row moved down to 0";
    }
    // The top name moves only when the new row displaces it: with index 9 it slides to row 8.
    EXPECT_EQ(HiScoreNames(9), c.index == 9 ? "NEW" : "TOP");
    if (c.index == 9) {
      EXPECT_EQ(HiScoreNames(8), "TOP");
    }
  }
}

TEST_F(HiScore, NameEntryRules) {
  struct Case {
    std::vector<std::string> typed;
    std::string stored;
  };
  // Cases: no keys gives the default name; a space is kept as "_"; Backspace on an empty name does
  // nothing; at most nine characters are taken; tab, a non-ASCII byte and an empty key are
  // ignored.
  const Case cases[] = {
      {{}, "BRISKWELL"},
      {{"A", "b", "7"}, "Ab7"},
      {{" "}, "_"},
      {{"A", " ", "B"}, "A_B"},
      {{"\b"}, "BRISKWELL"},
      {{"A", "B", "\b", "C"}, "AC"},
      {{"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"}, "ABCDEFGHI"},
      {{"A", "B", "C", "D", "E", "F", "G", "H", "I", " "}, "ABCDEFGHI"},
      {{"!", "~", "\t", "\xE9", ""}, "!~"},
  };
  for (const Case& c : cases) {
    SetDefaultHiScores();
    EntryName = "";
    // Temp stays 0 while keys are typed and becomes 1 once "\n" ends the entry.
    Temp = 0;
    for (const std::string& key : c.typed) {
      TypedKey = key.c_str();
      NameEntryKey();
      EXPECT_EQ(Temp, 0);
    }
    TypedKey = "\n";
    NameEntryKey();
    EXPECT_EQ(Temp, 1);
    // 20000 beats every default score, so the name can be read back from row 9.
    PlayerScore = 20000;
    InsertHiScore();
    EXPECT_EQ(std::string(HiScoreNames(9).c_str()), c.stored);
  }
}

TEST_F(HiScore, FileHoldsThirtyEncryptedLinesAndReadsBackToTheSameTable) {
  const char* names[] = {"BRISKWELL", "A", "_", "NINECHARS", "", "X Y", "Q", "R", "S", "T"};
  for (int i = 0; i < 10; ++i) {
    // Odd rows get a half point, e.g. row 1 is 100.5, so fractional scores must survive the round
    // trip.
    HiScores(i) = 100 * i + 0.5 * (i % 2);
    HiScoreNames(i) = names[i];
    HiScoreSent(i) = i % 3 == 0 ? 0 : 1;
  }
  ASSERT_TRUE(WriteHiScoreFile());
  const std::string text = ReadFile(tmp.File("briskwell.ini"));
  kvn::test::WriteFuzzSeed("hiscore_file", "ten_rows", text);
  const std::vector<std::string> lines = SplitLines(text);
  ASSERT_EQ(lines.size(), 30u);
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  // Every line is lower-case hex. The name line is 32 digits once a trailing '\r' is ignored, and
  // the score line starts with the 16 digits of its encrypted text.
  EXPECT_EQ(lines[0].substr(0, 32), Encrypted("BRISKWELL"));
  EXPECT_EQ(lines[0].find_first_not_of("0123456789abcdef\r"), std::string::npos);
  EXPECT_EQ(lines[0].size() - (lines[0].back() == '\r' ? 1 : 0), 32u);
  EXPECT_EQ(lines[1].substr(0, 16), Encrypted("0"));
  EXPECT_EQ(lines[4].substr(0, 16), Encrypted("100.5"));
  // A successful write leaves no content in the side file "briskwell.ini.new".
  EXPECT_FALSE(kvn::test::ReadFile(tmp.File("briskwell.ini.new")).size() > 0);

  // Resetting first ensures that the checked values can only have come from the file.
  SetDefaultHiScores();
  LoadHiScores();
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(HiScores(i), 100 * i + 0.5 * (i % 2)) << i;
    EXPECT_EQ(std::string(HiScoreNames(i).c_str()), names[i]) << i;
    EXPECT_EQ(HiScoreSent(i), i % 3 == 0 ? 0 : 1) << i;
  }
}

TEST_F(HiScore, MissingFileKeepsTheDefaultsAndIsWrittenFromThem) {
  LoadHiScores();
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(HiScores(i), 1000 * (i + 1));
    EXPECT_EQ(HiScoreNames(i), "BRISKWELL");
    EXPECT_EQ(HiScoreSent(i), 1);
  }
  const std::vector<std::string> lines = SplitLines(ReadFile(tmp.File("briskwell.ini")));
  ASSERT_EQ(lines.size(), 30u);
  // The file was written from the defaults, so reloading must restore row 4 to 5000.
  HiScores(4) = 1;
  LoadHiScores();
  EXPECT_EQ(HiScores(4), 5000);
}

TEST_F(HiScore, ShortFileReplacesOnlyTheWholeRowsItHolds) {
  struct Case {
    int lines;
    int rowsFromFile;
  };
  // Only complete three-line rows are taken: 2 lines give none, 3 give one, 7 give two and 29 give
  // nine.
  const Case cases[] = {{0, 0}, {2, 0}, {3, 1}, {7, 2}, {29, 9}};
  std::vector<std::vector<std::string>> rows;
  // Scores i + 1 and a sent flag of 0 differ from the defaults, so rows read from the file are
  // easy to spot.
  for (int i = 0; i < 10; ++i) rows.push_back({"P" + std::to_string(i), std::to_string(i + 1), "0"});
  const std::string whole = FileOf(rows);
  for (const Case& c : cases) {
    size_t at = 0;
    // Each step moves past the next "\r\n", so the file is cut after exactly c.lines lines.
    for (int n = 0; n < c.lines; ++n) at = whole.find("\r\n", at) + 2;
    WriteFile(tmp.File("briskwell.ini"), whole.substr(0, at));
    SetDefaultHiScores();
    LoadHiScores();
    for (int i = 0; i < 10; ++i) {
      const bool fromFile = i < c.rowsFromFile;
      EXPECT_EQ(HiScores(i), fromFile ? i + 1 : 1000 * (i + 1)) << c.lines << " lines, row " << i;
      EXPECT_EQ(std::string(HiScoreNames(i).c_str()), fromFile ? "P" + std::to_string(i) : "BRISKWELL");
      EXPECT_EQ(HiScoreSent(i), fromFile ? 0 : 1);
    }
  }
}

TEST_F(HiScore, UnwritableFileLeavesTheTableInMemoryAndTheOldFileWhole) {
  // No folder for the file: nothing is written, the game goes on with its table.
  HiScoreFile = "no-such-folder/briskwell.ini";
  PlayerScore = 7777;
  EntryName = "KEEP";
  // 7777 falls between 7000 and 8000; with the lowest row dropped, it lands at row 6.
  InsertHiScore();
  EXPECT_FALSE(WriteHiScoreFile());
  SaveHiScore();
  EXPECT_EQ(HiScores(6), 7777);
  EXPECT_EQ(HiScoreNames(6), "KEEP");

  // The new file cannot be made beside the old one: the old file stays as it was.
  HiScoreFile = "briskwell.ini";
  SetDefaultHiScores();
  ASSERT_TRUE(WriteHiScoreFile());
  const std::string before = ReadFile(tmp.File("briskwell.ini"));
  // A folder already sits at the side-file path, so the new file cannot be made and the write
  // fails.
  ASSERT_TRUE(std::filesystem::create_directory(tmp.File("briskwell.ini.new")));
  HiScores(0) = 1;
  EXPECT_FALSE(WriteHiScoreFile());
  EXPECT_EQ(ReadFile(tmp.File("briskwell.ini")), before);
}

class ScriptedHiScore : public HiScore {
 protected:
  void SetUp() override {
    // Does not call GameTest::SetUp. The script types "Ab Cd" at frame 1, presses scan code 14 at
    // frame 2 and scan code 28 at frame 3.
    StartRuntime("1 text Ab Cd\n2 key 14 down\n2 key 14 up\n3 key 28 down\n5 key 28 up\n");
    SetDefaultHiScores();
  }
};

TEST_F(ScriptedHiScore, NameEntryScreenTakesTypedKeysUntilEnterAndSavesTheRow) {
  PlayerScore = 4500;
  // 4500 falls between 4000 and 5000, so after the shift it lands at row 3; the typed space is
  // stored as "_".
  NewHiScore();
  EXPECT_EQ(HiScores(3), 4500);
  EXPECT_EQ(HiScoreNames(3), "Ab_C");  // Backspace (scan code 14) took the "d"
  EXPECT_EQ(HiScoreSent(3), 0);
  SetDefaultHiScores();
  // Reloading from the file shows that NewHiScore saved the new row, not only the table in memory.
  LoadHiScores();
  EXPECT_EQ(HiScoreNames(3), "Ab_C");
  EXPECT_EQ(HiScores(3), 4500);
}

}  // namespace
}  // namespace zorvik::test
