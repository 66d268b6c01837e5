// The whole system: the built game plays against the real hiscore server. A game's new hiscore is
// uploaded when its name is entered, and the next start of the game fetches a global table that
// holds it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "game/hiscore_table.h"
#include "game/online_hiscores.h"
#include "runtime/files/cipher.h"
#include "tests/server/server_process.h"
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
  const std::string game = tmp.File("game");
  std::filesystem::create_directories(game);
  std::filesystem::copy_file(kvn::test::BuiltProgram("zorvik"), game + "/zorvik");
  std::filesystem::copy(KVN_BINARY_DIR "/Media", game + "/Media", std::filesystem::copy_options::recursive);
  for (const char* stale : {"/Media/global.ini", "/Media/result"}) std::filesystem::remove(game + stale);
  std::string table;
  for (int i = 0; i < 10; ++i) {
    for (const std::string& field : {"LOW" + std::to_string(i), std::to_string(i + 1), std::string("1")})
      table += std::string(kvn::EncryptText(zorvik::kHiScoreFileKey, field.c_str()).c_str()) + "\r\n";
  }
  WriteFile(game + "/Media/briskwell.ini", table);

  ServerProcess server(tmp.File("hiscores.db"));
  ASSERT_TRUE(server.started());
  kvn::test::ProcessOptions options;
  options.env = {{"KVN_HEADLESS", "1"},
                 {"TMPDIR", tmp.path()},
                 {"ZORVIK_HISCORE_HOST", "127.0.0.1"},
                 {"ZORVIK_HISCORE_PORT", std::to_string(server.port())}};
  options.workingDir = tmp.path();

  // A game: start, walk for bones, quit to game over, enter the name, back to the title.
  WriteFile(tmp.File("play.txt"),
            "30 key 2 down\n32 key 2 up\n"
            "105 key 32 down\n106 key 32 up\n140 key 208 down\n141 key 208 up\n"
            "180 key 203 down\n181 key 203 up\n240 key 200 down\n241 key 200 up\n"
            "310 key 2 down\n312 key 2 up\n"
            "400 text E2E\n405 key 28 down\n407 key 28 up\n"
            "440 close\n");
  options.env["KVN_SCRIPT"] = tmp.File("play.txt");
  kvn::test::ProcessResult result = kvn::test::RunProcess({game + "/zorvik"}, options);
  ASSERT_FALSE(result.timedOut);
  ASSERT_EQ(result.exitStatus, 0) << result.err;

  const HttpReply stored = RawRequest(server.port(), GameRequest("/123/oerynread.php"));
  ASSERT_EQ(stored.status, 200);
  WriteFile(tmp.File("served.txt"), stored.body);
  EXPECT_EQ(CountDecrypting(tmp.File("served.txt"), zorvik::kOnlineKey, "E2E"), 1) << stored.body;

  // The next start fetches the global table (kept as global.ini beside the media) with the row.
  std::filesystem::remove(game + "/Media/global.ini");
  WriteFile(tmp.File("title.txt"), "60 close\n");
  options.env["KVN_SCRIPT"] = tmp.File("title.txt");
  result = kvn::test::RunProcess({game + "/zorvik"}, options);
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(CountDecrypting(game + "/Media/global.ini", zorvik::kOnlineKey, "E2E"), 1);
  EXPECT_EQ(server.Stop(), 0);
}

}  // namespace
}  // namespace hiscore_test
