// The game against hostile hiscore servers: one that answers a byte a second cannot hold the title
// beyond the table request's bound nor keep SIGTERM from ending the game, and an upload is bounded
// in time and in the answer it keeps. An end "in order" (status 0 and the "exit" line) also proves
// the signal was taken within a second: a signal nothing takes for that long ends the process with
// 128 + its number.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "game/game_state.h"
#include "game/online_hiscores.h"
#include "tests/game/game_fixture.h"
#include "tests/game/table_server.h"
#include "tests/support/game_copy.h"
#include "tests/support/test_support.h"

namespace zorvik::test {
namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

class SlowServerGame : public ::testing::Test {
 protected:
  void SetUp() override { server.SetAnswers(TableServer::Answer::kTrickle, TableServer::Answer::kTrickle); }

  kvn::test::ProcessResult Run(const std::string& script, kvn::test::ProcessOptions options) {
    options.timeoutSeconds = 30;
    const Clock::time_point start = Clock::now();
    kvn::test::ProcessResult result = kvn::test::RunGameCopy(game, tmp, script, server.port(), options);
    elapsed = SecondsSince(start);
    return result;
  }

  kvn::test::TempDir tmp;
  std::string game = kvn::test::CopyGameWithLowScores(tmp);
  TableServer server;
  double elapsed = 0;
};

TEST_F(SlowServerGame, TheTitleComesWithinTheTableBound) {
  const kvn::test::ProcessResult result = Run("5 shot " + tmp.File("title.png") + "\n6 close\n", {});
  std::printf("title and close after %.2f s against a server sending a byte a second\n", elapsed);
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.out, "exit\n");
  EXPECT_FALSE(kvn::test::ReadFile(tmp.File("title.png")).empty());
  EXPECT_LT(elapsed, 10.0) << "hang guard; the table request is bounded by 3 s";
}

TEST_F(SlowServerGame, TerminationSignalsEndATransfer) {
#if defined(_WIN32)
  GTEST_SKIP() << "Windows has no POSIX signals to send to a program";
#endif
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    kvn::test::ProcessOptions options;
    options.signal = signal;
    options.signalAfterSeconds = 1.0;  // the table request is under way until 3 s
    const kvn::test::ProcessResult result = Run("200 close\n", options);
    std::printf("ended %.2f s after the signal\n", elapsed - options.signalAfterSeconds);
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out, "exit\n");
    EXPECT_LT(elapsed, 2.0) << "the end came later than the transfer's next close check";
  }
}

class HostileUpload : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    SetDefaultRowsWithOneWaiting();
    HiScoreHost = "127.0.0.1";
    HiScorePort = server.port();
  }
  static void SetDefaultRowsWithOneWaiting() {
    for (double i = 0; i <= 9; ++i) {
      HiScores(i) = 1000 * (i + 1);
      HiScoreNames(i) = "ROW";
      HiScoreSent(i) = i == 9 ? 0 : 1;
      OnlineScores(i) = 0;
    }
  }

  TableServer server;
};

TEST_F(HostileUpload, ASlowAnswerEndsAtTheUploadBound) {
  server.SetAnswers(TableServer::Answer::kWhole, TableServer::Answer::kTrickle);
  const Clock::time_point start = Clock::now();
  UploadHiScores(false);
  const double seconds = SecondsSince(start);
  std::printf("upload against a byte a second gave up after %.2f s\n", seconds);
  EXPECT_EQ(OnlineOk, 0);
  EXPECT_EQ(HiScoreSent(9), 0) << "a failed send keeps the row waiting";
  EXPECT_GE(seconds, 4.9);
  EXPECT_LT(seconds, 15.0) << "hang guard; the upload is bounded by 5 s";
}

TEST_F(HostileUpload, AFloodingAnswerIsCutAt4KB) {
  server.SetAnswers(TableServer::Answer::kWhole, TableServer::Answer::kFlood);
  UploadHiScores(false);
  EXPECT_EQ(OnlineOk, 0);
  EXPECT_EQ(HiScoreSent(9), 0);
  EXPECT_LE(kvn::test::ReadFile(tmp.File("result")).size(), 4096u);
}

}  // namespace
}  // namespace zorvik::test
