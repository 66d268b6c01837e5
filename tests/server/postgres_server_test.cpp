// zorvik-hiscore processes on a PostgreSQL database of a throw-away cluster: two servers sharing
// one table (and two sharing one SQLite file), each reading what the other acknowledged, the
// database stopped under a load of writes and started again, the database frozen (its processes
// stopped, its socket still taking connections), and a start-up that waits for the database.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>

#include "protocol/hiscore_wire.h"
#include "runtime/files/cipher_core.h"
#include "server/hiscore_store.h"
#include "server/hiscore_validation.h"
#include "tests/server/postgres_cluster.h"
#include "tests/server/server_process.h"

namespace hiscore_test {
namespace {

using Clock = std::chrono::steady_clock;

class PostgresServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // When BinaryFolder is empty the test is skipped rather than failed, so the suite still runs
    // where PostgreSQL is absent; GTEST_SKIP returns from SetUp before Start is reached.
    if (PostgresCluster::BinaryFolder().empty()) {
      GTEST_SKIP() << "PostgreSQL is not installed (Debian package postgresql; ./test.sh installs it)";
    }
    std::string error;
    // A fatal failure here stops SetUp, and the test body is then not run, so no test starts a
    // server without a running cluster.
    ASSERT_TRUE(cluster_.Start(error)) << error;
    uri_ = cluster_.NewDatabase("scores");
    // NewDatabase gives an empty string when it cannot make the database; checking it here keeps
    // every test from starting servers on an empty URI.
    ASSERT_FALSE(uri_.empty());
  }
  // Opens a store of its own on uri_, apart from any server process, so it shows what the database
  // itself holds rather than what a server has in memory; a store that cannot be opened gives an
  // empty set and a non-fatal failure.
  std::set<std::string> StoredNames() {
    const hiscore::OpenedStore opened = hiscore::OpenStore(uri_);
    EXPECT_TRUE(opened.store) << opened.error;
    std::set<std::string> names;
    // Starts false, so a store that fails to open also fails the check on ok below.
    bool ok = false;
    if (opened.store) {
      for (const auto& entry : opened.store->All(ok)) names.insert(entry.name);
    }
    EXPECT_TRUE(ok);
    return names;
  }
  PostgresCluster cluster_;
  std::string uri_;
};

// Searches, without waiting, every line the server has printed so far; callers use it only after
// the logged event must already have happened.
bool HasLine(ServerProcess& server, const std::string& text) {
  for (const std::string& line : server.OutputLines()) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

// Body of the top-100 read, searched below for a plain name.
std::string Top(int port) { return Curl(port, "/api/top?n=100").body; }

TEST_F(PostgresServerTest, TwoServersShowEachOthersWritesWithinASecond) {
  ServerProcess first(uri_);
  ServerProcess second(uri_);
  ASSERT_TRUE(first.started() && second.started());
  // Runs twice with the roles swapped, so each server is writer once and reader once.
  for (const auto& [writer, reader] : {std::pair{&first, &second}, std::pair{&second, &first}}) {
    // The name carries the writer's port, e.g. port 43117 gives From3117.
    const std::string name = "From" + std::to_string(writer->port() % 10000);
    ASSERT_EQ(RawRequest(writer->port(), GameRequest(WritePath(name, "4242"))).status, 200);
    const auto written = Clock::now();
    // Polled well past the bound, so that a late row is measured rather than missed.
    auto seen = written;
    // Polls every 20 ms for up to 10 s, ten times the bound checked below.
    while (Top(reader->port()).find(name) == std::string::npos && Clock::now() - written < std::chrono::seconds(10)) {
      usleep(20'000);
    }
    // If the row never showed, this is about 10 s after the write, and the check below fails with
    // that figure.
    seen = Clock::now();
    EXPECT_LT(seen - written, std::chrono::seconds(1))
        << name << " took " << std::chrono::duration_cast<std::chrono::milliseconds>(seen - written).count()
        << " ms to show";
    // The game's table holds names encrypted under kOnlineKey, so the check looks for the hex
    // ciphertext of the name, not its plain text.
    const HttpReply table = RawRequest(reader->port(), GameRequest("/123/oerynread.php"));
    EXPECT_NE(table.body.find(kvn::EncryptToHex(hiscore_wire::kOnlineKey, name)), std::string::npos)
        << "the game's table of the other server holds the row too";
  }
  // The same row through both: kept once.
  ASSERT_EQ(RawRequest(first.port(), GameRequest(WritePath("Twice", "7"))).status, 200);
  // Same name and score again, now through the second server.
  ASSERT_EQ(RawRequest(second.port(), GameRequest(WritePath("Twice", "7"))).status, 200);
  EXPECT_EQ(StoredNames().count("Twice"), 1u);
  const auto start = Clock::now();
  // Each server's page may change at its own moment; this waits up to 10 s for the two to agree,
  // and the check after it shows both if they never do.
  while (Curl(first.port(), "/").body != Curl(second.port(), "/").body &&
         Clock::now() - start < std::chrono::seconds(10)) {
    usleep(20'000);
  }
  EXPECT_EQ(Curl(first.port(), "/").body, Curl(second.port(), "/").body) << "both pages show the same table";
}

// A player's write answered by one server and their next table read, sent the moment the answer
// came, answered by the other: the row must be in it, every time. Each row is the best so far, so
// it belongs in the game's table of ten.
void ExpectEachReadHoldsTheWriteJustAcknowledged(ServerProcess& first, ServerProcess& second) {
  // Even rounds write through first and read through second, odd rounds the other way.
  constexpr int kRounds = 200;
  int missing = 0;
  std::string firstMissing;
  const auto start = Clock::now();
  for (int i = 0; i < kRounds; ++i) {
    ServerProcess& writer = i % 2 == 0 ? first : second;
    ServerProcess& reader = i % 2 == 0 ? second : first;
    const std::string name = "Own" + std::to_string(i);
    // The score, 100000 + i, grows every round, so each new row is the best so far and must be
    // among the ten the game's table shows.
    ASSERT_EQ(RawRequest(writer.port(), GameRequest(WritePath(name, std::to_string(100000 + i)))).status, 200) << i;
    const HttpReply table = RawRequest(reader.port(), GameRequest("/123/oerynread.php"));
    ASSERT_EQ(table.status, 200) << i;
    // Misses are counted rather than asserted, so all 200 rounds run and the report gives both the
    // count and the first name missed.
    if (table.body.find(kvn::EncryptToHex(hiscore_wire::kOnlineKey, name)) == std::string::npos) {
      if (missing++ == 0) firstMissing = name;
    }
  }
  std::printf("%d writes, each read back at once from the other server, in %.2f s\n", kRounds,
              std::chrono::duration<double>(Clock::now() - start).count());
  EXPECT_EQ(missing, 0) << "reads without the row just acknowledged, the first after " << firstMissing;
}

TEST_F(PostgresServerTest, AReadRightAfterAWriteOnTheOtherServerHoldsIt) {
  ServerProcess first(uri_, {"--write-limit", "0"});
  ServerProcess second(uri_, {"--write-limit", "0"});
  ASSERT_TRUE(first.started() && second.started());
  ExpectEachReadHoldsTheWriteJustAcknowledged(first, second);
}

// Same check on a SQLite file in a temporary folder, outside the fixture, so it runs without
// PostgreSQL.
TEST(SqliteServers, AReadRightAfterAWriteOnTheOtherServerHoldsIt) {
  TempFolder folder;
  const std::string database = folder.path() + "/hiscores.db";
  ServerProcess first(database, {"--write-limit", "0"});
  ServerProcess second(database, {"--write-limit", "0"});
  ASSERT_TRUE(first.started() && second.started());
  ExpectEachReadHoldsTheWriteJustAcknowledged(first, second);
}

TEST_F(PostgresServerTest, TheDatabaseGoingAwayGives503AndNothingAcknowledgedIsLost) {
  ServerProcess server(uri_, {"--write-limit", "0"});
  ASSERT_TRUE(server.started());
  std::mutex mutex;
  std::set<std::string> acknowledged;
  std::atomic<int> unavailable{0};
  std::atomic<int> other{0};
  std::atomic<bool> stop{false};
  std::vector<std::thread> writers;
  // Four writer threads use names w<w>n<i>, distinct across threads, so each acknowledged name
  // stands for exactly one write.
  for (int w = 0; w < 4; ++w) {
    writers.emplace_back([&, w] {
      for (int i = 0; !stop && i < 100000; ++i) {
        const std::string name = "w" + std::to_string(w) + "n" + std::to_string(i);
        const HttpReply reply = RawRequest(server.port(), GameRequest(WritePath(name, std::to_string(i))), 10000);
        if (reply.status == 200 && reply.body == "ok\n") {
          std::lock_guard lock(mutex);
          acknowledged.insert(name);
        } else if (reply.status == 503 && reply.body == "the score could not be stored; try again later\n") {
          ++unavailable;
          usleep(20'000);
        } else {
          // Any other reply is counted here, and that count must stay zero.
          ++other;
        }
      }
    });
  }
  const auto acknowledgedCount = [&] {
    std::lock_guard lock(mutex);
    return acknowledged.size();
  };
  // Polls every 10 ms up to the limit, then tests done once more, so a condition met right at the
  // deadline still counts.
  const auto waitFor = [](const std::function<bool()>& done, std::chrono::seconds limit) {
    const auto start = Clock::now();
    while (!done() && Clock::now() - start < limit) usleep(10'000);
    return done();
  };
  // At least 100 writes are acknowledged before the stop, so the loss check covers rows written
  // before the outage.
  EXPECT_TRUE(waitFor([&] { return acknowledgedCount() >= 100; }, std::chrono::seconds(60)));
  ASSERT_TRUE(cluster_.Stop());
  EXPECT_TRUE(waitFor([&] { return unavailable >= 20; }, std::chrono::seconds(30))) << "writes are answered 503";
  // Reads go on from what the server holds.
  EXPECT_EQ(RawRequest(server.port(), GameRequest("/123/oerynread.php")).status, 200);
  EXPECT_EQ(Curl(server.port(), "/").status, 200);
  // Taken while the database is down; after the restart 100 more must be acknowledged, showing
  // that writes work again without restarting the server.
  const std::size_t whileDown = acknowledgedCount();
  ASSERT_TRUE(cluster_.Restart());
  EXPECT_TRUE(waitFor([&] { return acknowledgedCount() >= whileDown + 100; }, std::chrono::seconds(30)))
      << "the server reconnects by itself";
  stop = true;
  for (auto& writer : writers) writer.join();
  std::printf("acknowledged %zu writes (%zu before the database stopped), %d answered 503\n", acknowledged.size(),
              whileDown, unavailable.load());
  EXPECT_EQ(other, 0) << "every write is answered 200 or 503";
  EXPECT_TRUE(HasLine(server, "no connection to the database"));
  EXPECT_TRUE(HasLine(server, "the database answers again"));
  const std::set<std::string> stored = StoredNames();
  std::size_t lost = 0;
  // Each acknowledged name missing from what the database holds adds one to lost.
  for (const std::string& name : acknowledged) lost += stored.count(name) == 0;
  EXPECT_EQ(lost, 0u) << "of " << acknowledged.size() << " acknowledged writes";
}

// A frozen database: every write is answered 503 within its deadline while reads go on; the
// connection that does not answer is given up (its query cancelled) and a new one made once the
// database answers again, without a restart.
TEST_F(PostgresServerTest, AFrozenDatabaseGives503InTimeAndTheServerComesBackByItself) {
  // The warm-up write gives the server a working connection before the freeze, so the 503s below
  // come from the frozen database and not from a first connect.
  ServerProcess server(uri_, {"--write-deadline", "1", "--write-limit", "0"});
  ASSERT_TRUE(server.started());
  ASSERT_EQ(RawRequest(server.port(), GameRequest(WritePath("Warm", "1"))).status, 200);
  ASSERT_TRUE(cluster_.Freeze());
  // Sized before the threads start; each thread writes only its own slot.
  std::vector<int> statuses(10, 0);
  std::vector<double> seconds(10, 0);
  std::vector<std::thread> writers;
  for (int i = 0; i < 10; ++i) {
    writers.emplace_back([&, i] {
      const auto start = Clock::now();
      statuses[i] = RawRequest(server.port(), GameRequest(WritePath("Cold" + std::to_string(i), "2")), 15000).status;
      seconds[i] = std::chrono::duration<double>(Clock::now() - start).count();
    });
  }
  int reads = 0;
  for (int i = 0; i < 10; ++i) {
    // Twenty reads in all, each with a 3 s time-out, run while the ten writes wait.
    reads += RawRequest(server.port(), GameRequest("/123/oerynread.php"), 3000).status == 200;
    reads += RawRequest(server.port(), GameRequest("/healthz"), 3000).status == 200;
  }
  for (auto& writer : writers) writer.join();
  EXPECT_EQ(reads, 20) << "reads never wait on the database";
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(statuses[i], 503) << i;
    // 2 s allows the 1 s deadline plus a margin.
    EXPECT_LE(seconds[i], 2.0) << i << ": answered within its deadline (1 s, and a moment)";
  }
  // The store gives up its call at its own limit (the write deadline), before the thaw.
  EXPECT_TRUE(server.WaitForOutput("the database did not answer in time", 10));
  ASSERT_TRUE(cluster_.Thaw());
  HttpReply reply;
  const auto thawed = Clock::now();
  // Retries every 100 ms for up to 30 s until a write is acknowledged.
  while (reply.status != 200 && Clock::now() - thawed < std::chrono::seconds(30)) {
    reply = RawRequest(server.port(), GameRequest(WritePath("Thawed", "3")), 5000);
    if (reply.status != 200) usleep(100'000);
  }
  EXPECT_EQ(reply.status, 200) << "the server made a new connection by itself";
  EXPECT_EQ(StoredNames().count("Thawed"), 1u);
}

// SIGTERM with the database frozen and a write waiting on it: the writer is answered 503 and the
// process ends within the grace of 5 seconds; every acknowledged row is stored.
TEST_F(PostgresServerTest, AStopSignalWithTheDatabaseFrozenEndsWithinTheGrace) {
  // The 60 s deadline lies far past the 5 s grace, so a 503 before the process ends comes from the
  // stop, not from the deadline.
  ServerProcess server(uri_, {"--write-deadline", "60", "--write-limit", "0"});
  ASSERT_TRUE(server.started());
  std::set<std::string> acknowledged;
  for (int i = 0; i < 5; ++i) {
    const std::string name = "Acked" + std::to_string(i);
    if (RawRequest(server.port(), GameRequest(WritePath(name, "4"))).status == 200) acknowledged.insert(name);
  }
  ASSERT_EQ(acknowledged.size(), 5u);
  ASSERT_TRUE(cluster_.Freeze());
  // A raw socket rather than RawRequest, so the request can be sent and left waiting while the
  // test signals the server.
  const int writer = ConnectFrom(server.port());
  ASSERT_GE(writer, 0);
  const std::string request = GameRequest(WritePath("Frozen", "4"));
  ASSERT_EQ(send(writer, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
  // No byte for 300 ms means the write is held on the frozen database.
  pollfd watch{writer, POLLIN, 0};
  EXPECT_EQ(poll(&watch, 1, 300), 0) << "the write waits";
  const auto signalled = Clock::now();
  EXPECT_EQ(server.Stop(SIGTERM), 0);
  const double seconds = std::chrono::duration<double>(Clock::now() - signalled).count();
  // Read after Stop returns: bytes the server sent before ending are still in the socket.
  const HttpReply waiting = ReadReply(writer, 1000);
  std::printf("ended %.2f s after SIGTERM with the database frozen\n", seconds);
  EXPECT_LT(seconds, 5.0);
  EXPECT_EQ(waiting.status, 503);
  // Thawed before StoredNames, whose connection would otherwise meet the frozen processes.
  ASSERT_TRUE(cluster_.Thaw());
  const std::set<std::string> stored = StoredNames();
  for (const std::string& name : acknowledged) EXPECT_EQ(stored.count(name), 1u) << name;
}

TEST_F(PostgresServerTest, StartUpWaitsForAnUnreachableDatabase) {
  ASSERT_TRUE(cluster_.Stop());
  std::string output;
  const auto start = Clock::now();
  // Status 2 with --db-wait 0: start-up gives up at its first failed connect instead of waiting.
  EXPECT_EQ(RunServerToEnd({"--listen", "127.0.0.1:0", "--db", uri_, "--db-wait", "0"}, output), 2);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(10)) << "--db-wait 0 gives up at once";
  EXPECT_NE(output.find("zorvik-hiscore: cannot reach database " + uri_), std::string::npos) << output;

  // The database comes back once the server has said that it waits for it.
  ServerProcess server(uri_, {}, 0);
  // The cluster is restarted only once the waiting message appears, so the test covers the retry
  // path and not a first-try success.
  ASSERT_TRUE(server.WaitForOutput("; waiting for it, trying again in 2 seconds", 30));
  ASSERT_TRUE(cluster_.Restart());
  ASSERT_TRUE(server.WaitUntilListening(60)) << "the server starts once the database is back";
  EXPECT_EQ(RawRequest(server.port(), GameRequest(WritePath("Late", "1"))).status, 200);
  EXPECT_EQ(server.Stop(), 0);
}

TEST_F(PostgresServerTest, ANewerSchemaOrAPasswordOnTheCommandLineEndsWithStatus2) {
  {
    ServerProcess server(uri_);
    ASSERT_TRUE(server.started());
  }
  // Version 99 lies beyond the 3 this server knows, as the expected message says.
  ASSERT_TRUE(cluster_.Run("scores", "UPDATE schema_version SET version = 99"));
  std::string output;
  EXPECT_EQ(RunServerToEnd({"--listen", "127.0.0.1:0", "--db", uri_}, output), 2);
  EXPECT_EQ(output, "zorvik-hiscore: " + uri_ +
                        ": the database's schema is version 99, newer than this zorvik-hiscore knows (3); run a "
                        "newer zorvik-hiscore\n");
  output.clear();
  std::string withPassword = uri_;
  // Replaces the 9 characters of "postgres@", putting a password into the URI; this needs the URI
  // to contain that text, or find gives npos and replace throws.
  withPassword.replace(withPassword.find("postgres@"), 9, "postgres:hunter2@");
  EXPECT_EQ(RunServerToEnd({"--listen", "127.0.0.1:0", "--db", withPassword}, output), 2);
  // The password must not be echoed back, and the message must point to PGPASSWORD instead.
  EXPECT_EQ(output.find("hunter2"), std::string::npos) << output;
  EXPECT_NE(output.find("PGPASSWORD"), std::string::npos) << output;
}

}  // namespace
}  // namespace hiscore_test
