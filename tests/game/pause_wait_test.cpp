// The built game in its waits that present no frames (the pause screen waiting for keys 1, 0 and 5
// to be released): a focus loss while a key is held does not hang them, and SIGTERM ends them in
// order.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "tests/game/table_server.h"
#include "tests/support/game_copy.h"
#include "tests/support/test_support.h"

namespace zorvik::test {
namespace {

// Start a game, pause it, and press key 1 to leave the pause screen.
constexpr const char* kPauseThenHoldKey1 =
    "10 key 2 down\n12 key 2 up\n120 key 11 down\n122 key 11 up\n130 key 2 down\n";

class PauseWaits : public ::testing::Test {
 protected:
  kvn::test::ProcessResult Run(const std::string& script, kvn::test::ProcessOptions options) {
    options.timeoutSeconds = 30;
    return kvn::test::RunGameCopy(game, tmp, script, RefusingPort(), options);
  }
  static bool EndsInOrder(const std::string& out) {
    return out.size() >= 5 && out.compare(out.size() - 5, 5, "exit\n") == 0;
  }

  kvn::test::TempDir tmp;
  std::string game = kvn::test::CopyGameWithLowScores(tmp);
};

TEST_F(PauseWaits, FocusLostWhileAKeyIsHeldDoesNotHang) {
  const kvn::test::ProcessResult result = Run(std::string(kPauseThenHoldKey1) +
                                                  "130 focus lost\n135 focus gained\n140 key 2 up\n"
                                                  "150 shot " +
                                                  tmp.File("title.png") + "\n160 close\n",
                                              {});
  ASSERT_FALSE(result.timedOut) << "the pause screen's wait never saw the focus come back";
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_TRUE(EndsInOrder(result.out)) << result.out;
  EXPECT_FALSE(kvn::test::ReadFile(tmp.File("title.png")).empty());
}

TEST_F(PauseWaits, TerminationSignalEndsAWaitForAKeyRelease) {
#if defined(_WIN32)
  GTEST_SKIP() << "Windows has no POSIX signals to send to a program";
#endif
  kvn::test::ProcessOptions options;
  // Frame 130 is the pause screen's last: from there it waits for key 1, which is never released. The
  // signal comes a second after that frame's picture was written, however slow the machine.
  options.signal = SIGTERM;
  options.signalAfterFile = tmp.File("held.png");
  options.signalAfterSeconds = 1.0;
  const kvn::test::ProcessResult result =
      Run(std::string(kPauseThenHoldKey1) + "130 shot " + tmp.File("held.png") + "\n", options);
  ASSERT_FALSE(result.timedOut) << "no end after the signal, or frame 130 never came";
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_TRUE(EndsInOrder(result.out)) << result.out;
}

}  // namespace
}  // namespace zorvik::test
