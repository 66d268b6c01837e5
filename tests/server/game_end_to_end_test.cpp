// The whole system: the built game plays against the real hiscore server. A game's new hiscore is
// uploaded when its name is entered, and the next start of the game fetches a global table that
// holds it. A server that cannot store a row (its database locked by another process, or the
// client over its write limit) costs the game one wait a pass, and no row is taken for sent that
// the server did not store: each is sent at a later start.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "game/hiscore_table.h"
#include "game/online_hiscores.h"
#include "protocol/hiscore_wire.h"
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

struct LocalRow {
  std::string name;
  bool sent;
};

// The rows of the game copy's hiscore file.
std::vector<LocalRow> LocalRows(const std::string& game) {
  const std::vector<std::string> lines = SplitLines(ReadFile(game + "/Media/briskwell.ini"));
  std::vector<LocalRow> rows;
  for (size_t i = 0; i + 2 < lines.size(); i += 3) {
    const auto field = [&](size_t at) {
      return std::string(kvn::DecryptText(zorvik::kHiScoreFileKey, lines[at].c_str()).c_str());
    };
    rows.push_back({field(i), field(i + 2) == "1"});
  }
  return rows;
}

struct WriteAnswer {
  int status;
  double milliseconds;
};

// The server's answers to score writes, from its request log ("... GET PATH STATUS 12.345ms").
std::vector<WriteAnswer> WriteAnswers(ServerProcess& server) {
  std::vector<WriteAnswer> answers;
  for (const std::string& line : server.OutputLines()) {
    const size_t at = line.find(" /123/oerynwrite.php ");
    if (at == std::string::npos) continue;
    WriteAnswer answer{};
    if (std::sscanf(line.c_str() + at, " /123/oerynwrite.php %d %lfms", &answer.status, &answer.milliseconds) == 2) {
      answers.push_back(answer);
    }
  }
  return answers;
}

// Starts the game copy once more, against `port`, and lets it send what waits.
void StartAgain(const std::string& game, const kvn::test::TempDir& tmp, int port) {
  const kvn::test::ProcessResult result = kvn::test::RunGameCopy(game, tmp, "60 close\n", port);
  ASSERT_FALSE(result.timedOut);
  ASSERT_EQ(result.exitStatus, 0) << result.err;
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
  EXPECT_EQ(CountDecrypting(tmp.File("served.txt"), hiscore_wire::kOnlineKey, "E2E"), 1) << stored.body;

  // The next start fetches the global table (kept as global.ini beside the media) with the row.
  std::filesystem::remove(game + "/Media/global.ini");
  result = kvn::test::RunGameCopy(game, tmp, "60 close\n", server.port());
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(CountDecrypting(game + "/Media/global.ini", hiscore_wire::kOnlineKey, "E2E"), 1);
  EXPECT_EQ(server.Stop(), 0);
}

// Ten rows wait and a game adds an eleventh while another process holds the database's write lock:
// each pass (at start-up, after the name) asks once, hears 503 before the game gives up waiting,
// and leaves every row waiting; once the lock is gone the next start stores them all.
TEST(GameAndServer, ALockedDatabaseCostsOneWaitAPassAndLosesNoRow) {
  kvn::test::TempDir tmp;
  const std::string game = kvn::test::CopyGameWithLowScores(tmp, false);
  const std::string database = tmp.File("hiscores.db");
  ServerProcess server(database);
  ASSERT_TRUE(server.started());
  WriteLock lock(database);
  ASSERT_TRUE(lock.held());

  const auto start = std::chrono::steady_clock::now();
  const kvn::test::ProcessResult result =
      kvn::test::RunGameCopy(game, tmp, std::string(kvn::test::kPlayAndEnterE2E) + "440 close\n", server.port());
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("a game against a locked database ended after %.1f s\n", seconds);
  ASSERT_FALSE(result.timedOut);
  ASSERT_EQ(result.exitStatus, 0) << result.err;

  const std::vector<WriteAnswer> answers = WriteAnswers(server);
  ASSERT_EQ(answers.size(), 2u) << "one row asked a pass, not one a row";
  for (const WriteAnswer& answer : answers) {
    EXPECT_EQ(answer.status, 503);
    EXPECT_LT(answer.milliseconds, zorvik::kUploadTimeoutMs - 500) << "answered too close to the game's time-out";
  }
  const std::vector<LocalRow> rows = LocalRows(game);
  ASSERT_EQ(rows.size(), 10u);
  std::set<std::string> names;
  for (const LocalRow& row : rows) {
    EXPECT_FALSE(row.sent) << row.name << " was taken for sent";
    names.insert(row.name);
  }
  EXPECT_EQ(names.count("E2E"), 1u);

  lock.Release();
  EXPECT_TRUE(StoredNames(database).empty());
  StartAgain(game, tmp, server.port());
  EXPECT_EQ(StoredNames(database), names);
  EXPECT_EQ(server.Stop(), 0);
}

// Over the server's write limit (two a minute) the rows the server refused with 429 stay waiting:
// the file marks sent exactly the rows stored, and a later start (the limit lifted) sends the rest.
TEST(GameAndServer, RowsOverTheWriteLimitStayWaiting) {
  kvn::test::TempDir tmp;
  const std::string game = kvn::test::CopyGameWithLowScores(tmp, false);
  const std::string database = tmp.File("hiscores.db");
  std::set<std::string> names;
  {
    ServerProcess limited(database, {"--write-limit", "2"});
    ASSERT_TRUE(limited.started());
    const kvn::test::ProcessResult result =
        kvn::test::RunGameCopy(game, tmp, std::string(kvn::test::kPlayAndEnterE2E) + "440 close\n", limited.port());
    ASSERT_FALSE(result.timedOut);
    ASSERT_EQ(result.exitStatus, 0) << result.err;

    // The start-up pass: two stored, the third refused, the rest not asked; after the name: refused.
    std::vector<int> statuses;
    for (const WriteAnswer& answer : WriteAnswers(limited)) statuses.push_back(answer.status);
    EXPECT_EQ(statuses, (std::vector<int>{200, 200, 429, 429}));
    const std::set<std::string> stored = StoredNames(database);
    EXPECT_EQ(stored, (std::set<std::string>{"LOW0", "LOW1"}));
    for (const LocalRow& row : LocalRows(game)) {
      EXPECT_EQ(row.sent, stored.count(row.name) == 1) << row.name;
      names.insert(row.name);
    }
    EXPECT_EQ(limited.Stop(), 0);
  }
  ServerProcess server(database, {"--write-limit", "0"});
  ASSERT_TRUE(server.started());
  StartAgain(game, tmp, server.port());
  const std::set<std::string> stored = StoredNames(database);
  for (const std::string& name : names) EXPECT_EQ(stored.count(name), 1u) << name << " never reached the server";
  EXPECT_EQ(server.Stop(), 0);
}

}  // namespace
}  // namespace hiscore_test
