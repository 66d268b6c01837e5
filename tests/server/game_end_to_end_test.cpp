// The whole system: the built game plays against the real hiscore server. A game's new hiscore is
// uploaded when its name is entered, and the next start of the game fetches a global table that
// holds it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "game/online_hiscores.h"
#include "runtime/files/cipher.h"
#include "tests/server/server_process.h"
#include "tests/support/game_copy.h"
#include "tests/support/test_support.h"

namespace hiscore_test {
namespace {

using kvn::test::ReadFile;
using kvn::test::SplitLines;
using kvn::test::WriteFile;

// Every line of an encrypted text file that decrypts to `text` under `key`.
int CountDecrypting(const std::string& path, const char* key, const std::string& text) {
  int count = 0;
  for (std::string line : SplitLines(ReadFile(path))) {
    if (!line.empty() && std::string(kvn::DecryptText(key, line.c_str()).c_str()) == text) ++count;
  }
  return count;
}

TEST(GameAndServer, AnUploadedHiscoreIsInTheGlobalTableOnTheNextStart) {
  kvn::test::TempDir tmp;
  const std::string game = kvn::test::CopyGameWithLowScores(tmp);

  ServerProcess server(tmp.File("hiscores.db"));
  ASSERT_TRUE(server.started());
  // A game that enters the name "E2E" for a new hiscore.
  kvn::test::ProcessResult result =
      kvn::test::RunGameCopy(game, tmp, std::string(kvn::test::kPlayAndEnterE2E) + "440 close\n", server.port());
  ASSERT_FALSE(result.timedOut);
  ASSERT_EQ(result.exitStatus, 0) << result.err;

  const HttpReply stored = RawRequest(server.port(), GameRequest("/123/oerynread.php"));
  ASSERT_EQ(stored.status, 200);
  WriteFile(tmp.File("served.txt"), stored.body);
  EXPECT_EQ(CountDecrypting(tmp.File("served.txt"), zorvik::kOnlineKey, "E2E"), 1) << stored.body;

  // The next start fetches the global table (kept as global.ini beside the media) with the row.
  std::filesystem::remove(game + "/Media/global.ini");
  result = kvn::test::RunGameCopy(game, tmp, "60 close\n", server.port());
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(CountDecrypting(game + "/Media/global.ini", zorvik::kOnlineKey, "E2E"), 1);
  EXPECT_EQ(server.Stop(), 0);
}

}  // namespace
}  // namespace hiscore_test
