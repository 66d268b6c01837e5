// The built game played unattended: a copy of build/zorvik with its media, a hiscore file of low
// scores and a loopback hiscore server. The script starts a game, walks the dog to a few bones,
// quits to game over, enters a name and returns to the title; the hiscore file and the uploads
// the server received are checked afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "game/hiscore_table.h"
#include "game/online_hiscores.h"
#include "runtime/files/cipher.h"
#include "tests/game/table_server.h"
#include "tests/support/test_support.h"

namespace zorvik::test {
namespace {

using kvn::test::ReadFile;
using kvn::test::SplitLines;
using kvn::test::WriteFile;

std::string Decrypt(const char* key, std::string hex) {
  if (!hex.empty() && hex.back() == '\r') hex.pop_back();
  return kvn::DecryptText(key, hex.c_str()).c_str();
}

TEST(EndToEnd, PlayQuitEnterANameAndUpload) {
  kvn::test::TempDir tmp;
  const std::string game = tmp.File("game");
  std::filesystem::create_directories(game);
  std::filesystem::copy_file(kvn::test::BuiltProgram("zorvik"), game + "/zorvik");
  std::filesystem::copy(KVN_BINARY_DIR "/Media", game + "/Media", std::filesystem::copy_options::recursive);
  for (const char* stale : {"/Media/global.ini", "/Media/result"}) std::filesystem::remove(game + stale);

  std::string table;
  for (int i = 0; i < 10; ++i) {
    for (const std::string& field : {"LOW" + std::to_string(i), std::to_string(i + 1), std::string("1")}) {
      table += std::string(kvn::EncryptText(kHiScoreFileKey, field.c_str()).c_str()) + "\r\n";
    }
  }
  WriteFile(game + "/Media/briskwell.ini", table);

  TableServer server;
  server.SetTable(TableText({{7, "SERVER", "5"}}));
  WriteFile(tmp.File("script.txt"),
            "30 key 2 down\n32 key 2 up\n"                                   // start a game
            "105 key 32 down\n106 key 32 up\n140 key 208 down\n141 key 208 up\n"  // walk for bones
            "180 key 203 down\n181 key 203 up\n240 key 200 down\n241 key 200 up\n"
            "310 key 2 down\n312 key 2 up\n"                                 // quit to game over
            "400 text E2E\n405 key 28 down\n407 key 28 up\n"                 // the name
            "430 shot " + tmp.File("title.png") + "\n440 close\n");
  kvn::test::ProcessOptions options;
  options.env = {{"KVN_HEADLESS", "1"},
                 {"KVN_SCRIPT", tmp.File("script.txt")},
                 {"TMPDIR", tmp.path()},
                 {"ZORVIK_HISCORE_HOST", "127.0.0.1"},
                 {"ZORVIK_HISCORE_PORT", std::to_string(server.port())}};
  options.workingDir = tmp.path();
  const kvn::test::ProcessResult result = kvn::test::RunProcess({game + "/zorvik"}, options);
  ASSERT_FALSE(result.timedOut);
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.out, "exit\n");
  EXPECT_FALSE(ReadFile(tmp.File("title.png")).empty());

  // The file: 30 lines, the new row in its place, sent.
  const std::vector<std::string> lines = SplitLines(ReadFile(game + "/Media/briskwell.ini"));
  ASSERT_EQ(lines.size(), 30u);
  int row = -1;
  for (int i = 0; i < 10; ++i) {
    if (Decrypt(kHiScoreFileKey, lines[3 * i]) == "E2E") row = i;
  }
  ASSERT_EQ(row, 9) << "the new score is above every row of the low table";
  const std::string score = Decrypt(kHiScoreFileKey, lines[3 * row + 1]);
  EXPECT_GT(std::stoi(score), 0);
  EXPECT_EQ(std::stoi(score) % 10, 0);
  EXPECT_EQ(Decrypt(kHiScoreFileKey, lines[3 * row + 2]), "1");
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(Decrypt(kHiScoreFileKey, lines[3 * i]), "LOW" + std::to_string(i + 1)) << "LOW0 fell out";
  }

  // The server: the table at start-up, the one upload, the table again after it.
  const std::vector<std::string> paths = server.Paths();
  ASSERT_EQ(paths.size(), 3u);
  EXPECT_EQ(paths[0], "/123/oerynread.php");
  std::smatch match;
  ASSERT_TRUE(std::regex_match(paths[1], match,
                               std::regex("/123/oerynwrite\\.php\\?isoud=([0-9a-f]+)&eakcs=([0-9a-f]+)")))
      << paths[1];
  EXPECT_EQ(Decrypt(kOnlineKey, match[1]), "E2E");
  EXPECT_EQ(Decrypt(kOnlineKey, match[2]), score);
  EXPECT_EQ(paths[2], "/123/oerynread.php");
}

}  // namespace
}  // namespace zorvik::test
