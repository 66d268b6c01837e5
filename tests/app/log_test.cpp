// The runtime log: fresh at start, one append per line, never written through a planted link.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include "runtime/base/log.h"
#include "tests/support/test_support.h"

namespace kvn {
namespace {

// The log's folder is fixed at its first use in a process; every test runs in a process of its own.
class Log : public ::testing::Test {
 protected:
  void SetUp() override { setenv("TMPDIR", tmp.path().c_str(), 1); }
  test::TempDir tmp;
};

TEST_F(Log, AppendsLinesAndStartsAfresh) {
  ASSERT_EQ(std::string(LogPath()), tmp.File("ErrorLog.txt"));
  WriteLog("old\n");
  ResetLog();
  WriteLog("Start new log...\n");
  WriteLog(nullptr);
  WriteLogF("Texture size limit: %d\n", 16384);
  EXPECT_EQ(test::ReadFile(LogPath()), "Start new log...\nNULLTexture size limit: 16384\n");
}

TEST_F(Log, NeverFollowsALinkPlantedInTheTemporaryFolder) {
  const std::string target = tmp.File("victim.txt");
  test::WriteFile(target, "precious\n");
  ASSERT_EQ(symlink(target.c_str(), tmp.File("ErrorLog.txt").c_str()), 0);
  WriteLog("attack\n");
  EXPECT_EQ(test::ReadFile(target), "precious\n");
}

}  // namespace
}  // namespace kvn
