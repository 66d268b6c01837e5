// The online exchange against a loopback server: the downloaded table parsed and sorted, a table
// without "eof" or with few entries, an unreachable server, the upload query and sent flags, and
// SaveHiScore's upload, fetch and file, and the start-up's upload pass.
#include <gtest/gtest.h>

#include <cstdint>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "game/game_state.h"
#include "game/hiscore_server.h"
#include "game/hiscore_table.h"
#include "game/online_hiscores.h"
#include "game/program.h"
#include "protocol/hiscore_wire.h"
#include "runtime/app/frame.h"
#include "runtime/files/cipher.h"
#include "tests/game/game_fixture.h"
#include "tests/game/table_server.h"

namespace zorvik::test {
namespace {

class Online : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    SetDefaultHiScores();
    HiScoreHost = "127.0.0.1";
    HiScorePort = server.port();
  }
  static std::string Name(int i) { return OnlineNames(i).c_str(); }
  static void ExpectPlaceholderRows(int from, int to) {
    for (int i = from; i <= to; ++i) {
      EXPECT_EQ(OnlineScores(i), 0) << i;
      EXPECT_EQ(Name(i), "----------") << i;
    }
  }
  std::vector<std::string> WritePaths() {
    std::vector<std::string> writes;
    for (const std::string& path : server.Paths()) {
      if (path != "/123/oerynread.php") writes.push_back(path);
    }
    return writes;
  }

  TableServer server;
};

TEST_F(Online, TwelveEntriesGiveTheTenBestInAscendingOrder) {
  std::vector<TableEntry> entries;
  const int scores[] = {300, 1200, 50, 900, 1100, 700, 100, 1000, 500, 800, 600, 400};
  for (int i = 0; i < 12; ++i) entries.push_back({i + 1, "N" + std::to_string(scores[i]), std::to_string(scores[i])});
  server.SetTable(TableText(entries));
  CheckOnlineHiScore();
  EXPECT_EQ(OnlineOk, 1);
  for (int i = 0; i < 10; ++i) {
    const int expected = 300 + 100 * i;  // 50 and 100 (and the empty element) fall out
    EXPECT_EQ(OnlineScores(i), expected) << i;
    EXPECT_EQ(Name(i), "N" + std::to_string(expected)) << i;
  }
  EXPECT_EQ(OnlineEntries.dim0, 13);
  EXPECT_EQ(server.Paths(), std::vector<std::string>{"/123/oerynread.php"});
  EXPECT_FALSE(kvn::test::ReadFile(tmp.File("global.ini")).empty());
  kvn::test::WriteFuzzSeed("online_table", "twelve", kvn::test::ReadFile(tmp.File("global.ini")));
}

TEST_F(Online, ATableWithoutEofIsAFailedDownload) {
  std::vector<TableEntry> entries;
  for (int i = 0; i < 10; ++i) entries.push_back({i, "X", std::to_string(100 * i)});
  const std::string whole = TableText(entries, false);
  // Cut after whole entries and inside an entry.
  for (const size_t length : {whole.size(), whole.size() - 20, size_t{0}}) {
    server.SetTable(whole.substr(0, length));
    CheckOnlineHiScore();
    EXPECT_EQ(OnlineOk, 0) << length;
    ExpectPlaceholderRows(0, 9);
  }
}

// A download that fails after a good one leaves no trace of the earlier table: an unreachable
// server, and one that answers an error page, even a page that reads as a table, give the
// placeholder rows.
TEST_F(Online, AFailedDownloadAfterAGoodOneGivesThePlaceholders) {
  const std::string table = TableText({{1, "ONLINE", "500"}});
  server.SetTable(table);
  for (const bool refused : {true, false}) {
    SCOPED_TRACE(refused ? "refused" : "503");
    HiScorePort = server.port();
    server.SetStatusLine("HTTP/1.0 200 OK");
    CheckOnlineHiScore();
    ASSERT_EQ(OnlineOk, 1);
    ASSERT_EQ(Name(9), "ONLINE");
    if (refused) {
      HiScorePort = RefusingPort();
    } else {
      server.SetStatusLine("HTTP/1.1 503 Service Unavailable");
    }
    CheckOnlineHiScore();
    EXPECT_EQ(OnlineOk, 0);
    ExpectPlaceholderRows(0, 9);
  }
}

// The empty element 0 the download starts from is no entry: it takes no row, while a real entry
// scoring 0 keeps its row whichever way the sort puts the two.
TEST_F(Online, ShortTablesLeavePlaceholderRows) {
  server.SetTable(TableText({{1, "B", "200"}, {2, "A", "300"}, {3, "C", "100"}}));
  CheckOnlineHiScore();
  EXPECT_EQ(OnlineOk, 1);
  EXPECT_EQ(OnlineScores(9), 300);
  EXPECT_EQ(Name(9), "A");
  EXPECT_EQ(OnlineScores(7), 100);
  EXPECT_EQ(Name(7), "C");
  ExpectPlaceholderRows(0, 6);

  server.SetTable(TableText({{1, "Z", "0"}, {2, "A", "300"}}));
  CheckOnlineHiScore();
  EXPECT_EQ(Name(9), "A");
  EXPECT_EQ(OnlineScores(8), 0);
  EXPECT_EQ(Name(8), "Z");
  ExpectPlaceholderRows(0, 7);

  std::vector<TableEntry> nine;
  for (int i = 1; i <= 9; ++i) nine.push_back({i, "N" + std::to_string(i), std::to_string(100 * i)});
  server.SetTable(TableText(nine));
  CheckOnlineHiScore();
  EXPECT_EQ(Name(1), "N1");
  ExpectPlaceholderRows(0, 0);

  server.SetTable(TableText({}));
  CheckOnlineHiScore();
  EXPECT_EQ(OnlineOk, 1);
  ExpectPlaceholderRows(0, 9);
}

TEST_F(Online, UnreachableServerGivesPlaceholdersAndSendsNothing) {
  HiScorePort = RefusingPort();
  CheckOnlineHiScore();
  EXPECT_EQ(OnlineOk, 0);
  ExpectPlaceholderRows(0, 9);

  // GameOver's path: a new row is saved to the file, nothing is sent.
  UploadedAny = 0;
  PlayerScore = 20000;
  EntryName = "";
  InsertHiScore();
  SaveHiScore();
  EXPECT_TRUE(server.Paths().empty());
  EXPECT_EQ(HiScoreSent(9), 0);
  SetDefaultHiScores();
  LoadHiScores();
  EXPECT_EQ(HiScores(9), 20000);
  EXPECT_EQ(HiScoreSent(9), 0);
}

TEST_F(Online, UploadSendsUnsentRowsAboveTheTenthOnlineScore) {
  OnlineScores(0) = 2000;
  HiScoreSent(0) = 0;  // 1000: below the online table
  HiScoreSent(1) = 0;  // 2000: equal, not sent
  HiScoreSent(2) = 0;  // 3000: sent
  HiScoreNames(2) = "BRISKWELL";
  HiScores(2) = 3000;
  // 4000 and above are marked sent already.
  UploadHiScores(false);
  EXPECT_EQ(UploadedAny, 1);
  EXPECT_EQ(OnlineOk, 1);
  const std::vector<std::string> writes = WritePaths();
  ASSERT_EQ(writes.size(), 1u);
  std::smatch match;
  ASSERT_TRUE(std::regex_match(writes[0], match,
                               std::regex("/123/oerynwrite\\.php\\?isoud=([0-9a-f]{32})&eakcs=([0-9a-f]{16})")))
      << writes[0];
  EXPECT_EQ(kvn::DecryptText(hiscore_wire::kOnlineKey, match[1].str().c_str()), "BRISKWELL");
  EXPECT_EQ(kvn::DecryptText(hiscore_wire::kOnlineKey, match[2].str().c_str()), "3000");
  EXPECT_EQ(HiScoreSent(0), 0);
  EXPECT_EQ(HiScoreSent(1), 0);
  EXPECT_EQ(HiScoreSent(2), 1);

  UploadHiScores(false);
  EXPECT_EQ(UploadedAny, 0);
  EXPECT_EQ(WritePaths().size(), 1u);
}

TEST_F(Online, FailedSendKeepsTheRowWaiting) {
  OnlineScores(0) = 0;
  HiScoreSent(4) = 0;
  HiScorePort = RefusingPort();
  UploadHiScores(false);
  EXPECT_EQ(UploadedAny, 1);
  EXPECT_EQ(OnlineOk, 0);
  EXPECT_EQ(HiScoreSent(4), 0);
  HiScorePort = server.port();
  UploadHiScores(false);
  EXPECT_EQ(HiScoreSent(4), 1);
  EXPECT_EQ(WritePaths().size(), 1u);
}

// A pass gives up at its first failed row: the server is not asked for the rows after it, which
// stay unsent for the next pass (where they all go).
TEST_F(Online, APassStopsAtItsFirstFailedRow) {
  OnlineScores(0) = 0;
  for (const int row : {4, 6, 8}) HiScoreSent(row) = 0;
  server.SetAnswers(TableServer::Answer::kWhole, TableServer::Answer::kFlood);  // each upload fails
  UploadHiScores(false);
  EXPECT_EQ(UploadedAny, 1);
  EXPECT_EQ(OnlineOk, 0);
  EXPECT_EQ(WritePaths().size(), 1u) << "one failed row ends the pass";
  for (const int row : {4, 6, 8}) EXPECT_EQ(HiScoreSent(row), 0) << row;

  server.SetAnswers(TableServer::Answer::kWhole, TableServer::Answer::kWhole);
  UploadHiScores(false);
  EXPECT_EQ(OnlineOk, 1);
  EXPECT_EQ(WritePaths().size(), 4u);
  for (const int row : {4, 6, 8}) EXPECT_EQ(HiScoreSent(row), 1) << row;
}

// Only a 2xx answer stores a row: a busy server (503), a write limit (429), any other error page or
// an answer without a status line leaves every row waiting, and the pass ends at the first.
TEST_F(Online, OnlyA2xxAnswerMarksARowSent) {
  OnlineScores(0) = 0;
  for (const int row : {4, 6, 8}) HiScoreSent(row) = 0;
  size_t asked = 0;
  for (const char* refusal : {"HTTP/1.1 503 Service Unavailable", "HTTP/1.1 429 Too Many Requests",
                              "HTTP/1.0 404 Not Found", "HTTP/1.0 302 Found", ""}) {
    SCOPED_TRACE(refusal);
    server.SetStatusLine(refusal);
    UploadHiScores(false);
    EXPECT_EQ(OnlineOk, 0);
    EXPECT_EQ(WritePaths().size(), ++asked) << "the pass ends at its first refused row";
    for (const int row : {4, 6, 8}) EXPECT_EQ(HiScoreSent(row), 0) << row;
  }
  server.SetStatusLine("HTTP/1.1 201 Created");
  UploadHiScores(false);
  EXPECT_EQ(OnlineOk, 1);
  EXPECT_EQ(WritePaths().size(), asked + 3);
  for (const int row : {4, 6, 8}) EXPECT_EQ(HiScoreSent(row), 1) << row;
}

TEST_F(Online, SaveHiScoreUploadsFetchesAgainAndKeepsTheSentFlag) {
  server.SetTable(TableText({{1, "ONLINE", "500"}}));
  CheckOnlineHiScore();
  ASSERT_EQ(OnlineOk, 1);
  PlayerScore = 1500;
  EntryName = "";
  InsertHiScore();
  ASSERT_EQ(HiScores(0), 1500);
  server.SetTable(TableText({{1, "ONLINE", "500"}, {2, "BRISKWELL", "1500"}}));
  const int64_t framesBefore = kvn::PresentedFrames();
  SaveHiScore();
  EXPECT_EQ(kvn::PresentedFrames() - framesBefore, 1) << "the upload message is shown for a frame";
  const std::vector<std::string> paths = server.Paths();
  ASSERT_EQ(paths.size(), 3u);
  EXPECT_EQ(paths[0], "/123/oerynread.php");
  EXPECT_EQ(paths[1].rfind("/123/oerynwrite.php?isoud=", 0), 0u);
  EXPECT_EQ(paths[2], "/123/oerynread.php");
  EXPECT_EQ(OnlineScores(9), 1500);
  SetDefaultHiScores();
  LoadHiScores();
  EXPECT_EQ(HiScores(0), 1500);
  EXPECT_EQ(HiScoreSent(0), 1);
}

TEST_F(Online, SaveHiScoreFetchesTheTableAgainAfterAnyPassThatFoundARowEvenOffline) {
  // The start-up pass found rows to send and the link was lost since: nothing is sent, the table
  // is fetched again all the same.
  server.SetTable(TableText({{1, "ONLINE", "500"}}));
  OnlineOk = 0;
  UploadedAny = 1;
  PlayerScore = 1500;
  EntryName = "";
  InsertHiScore();
  SaveHiScore();
  EXPECT_EQ(server.Paths(), std::vector<std::string>{"/123/oerynread.php"});
  EXPECT_EQ(OnlineOk, 1);
  EXPECT_EQ(OnlineScores(9), 500);
}

TEST_F(Online, StartUpSendsWaitingRowsWithAFramePerRowAndFetchesTheTableAgain) {
  CopyMedia();
  PlayerScore = 9500;
  EntryName = "WAITING";
  InsertHiScore();  // row 8, not yet sent
  HiScoreFile = tmp.File("Media/briskwell.ini").c_str();
  ASSERT_TRUE(WriteHiScoreFile());
  server.SetTable(TableText({{1, "ONLINE", "500"}}));
  setenv("ZORVIK_HISCORE_HOST", "127.0.0.1", 1);
  setenv("ZORVIK_HISCORE_PORT", std::to_string(server.port()).c_str(), 1);
  StartUp();
  unsetenv("ZORVIK_HISCORE_HOST");
  unsetenv("ZORVIK_HISCORE_PORT");
  // The logo, two frames for the message, one per row examined, one after the pass.
  EXPECT_EQ(kvn::PresentedFrames(), 1 + 2 + 10 + 1);
  const std::vector<std::string> paths = server.Paths();
  ASSERT_EQ(paths.size(), 3u);
  EXPECT_EQ(paths[0], "/123/oerynread.php");
  EXPECT_EQ(paths[1].rfind("/123/oerynwrite.php?isoud=", 0), 0u);
  EXPECT_EQ(paths[2], "/123/oerynread.php");
  EXPECT_EQ(HiScoreNames(8), "WAITING");
  EXPECT_EQ(HiScoreSent(8), 1);
}

TEST(HiScoreServerSetting, EnvironmentOverridesHostAndPort) {
  struct Case {
    const char* host;
    const char* port;
    std::string expectedHost;
    double expectedPort;
  };
  const Case cases[] = {{nullptr, nullptr, "localhost", 80}, {"scores.example", "8080", "scores.example", 8080},
                        {"", "65535", "localhost", 65535},   {nullptr, "0", "localhost", 80},
                        {nullptr, "80x", "localhost", 80},   {nullptr, "70000", "localhost", 80}};
  for (const Case& c : cases) {
    HiScoreHost = "localhost";
    HiScorePort = 80;
    for (const auto& [name, value] :
         {std::pair{"ZORVIK_HISCORE_HOST", c.host}, std::pair{"ZORVIK_HISCORE_PORT", c.port}}) {
      if (value != nullptr) {
        setenv(name, value, 1);
      } else {
        unsetenv(name);
      }
    }
    ReadHiScoreServerSetting();
    EXPECT_EQ(std::string(HiScoreHost.c_str()), c.expectedHost);
    EXPECT_EQ(HiScorePort, c.expectedPort);
  }
  unsetenv("ZORVIK_HISCORE_HOST");
  unsetenv("ZORVIK_HISCORE_PORT");
}

}  // namespace
}  // namespace zorvik::test
