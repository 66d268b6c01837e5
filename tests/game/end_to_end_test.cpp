// The built game played unattended: a copy of build/zorvik with its media, a hiscore file of low
// scores and a loopback hiscore server. The script starts a game, walks the dog to a few bones,
// quits to game over, enters a name and returns to the title; the hiscore file and the uploads
// the server received are checked afterwards.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "game/hiscore_table.h"
#include "game/online_hiscores.h"
#include "protocol/hiscore_wire.h"
#include "runtime/files/cipher.h"
#include "tests/game/table_server.h"
#include "tests/support/game_copy.h"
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
  const std::string game = kvn::test::CopyGameWithLowScores(tmp);

  TableServer server;
  server.SetTable(TableText({{7, "SERVER", "5"}}));
  const kvn::test::ProcessResult result = kvn::test::RunGameCopy(
      game, tmp, std::string(kvn::test::kPlayAndEnterE2E) + "430 shot " + tmp.File("title.png") + "\n440 close\n",
      server.port());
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
  ASSERT_TRUE(
      std::regex_match(paths[1], match, std::regex("/123/oerynwrite\\.php\\?isoud=([0-9a-f]+)&eakcs=([0-9a-f]+)")))
      << paths[1];
  EXPECT_EQ(Decrypt(hiscore_wire::kOnlineKey, match[1]), "E2E");
  EXPECT_EQ(Decrypt(hiscore_wire::kOnlineKey, match[2]), score);
  EXPECT_EQ(paths[2], "/123/oerynread.php");
}

}  // namespace
}  // namespace zorvik::test
