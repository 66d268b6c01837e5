// The runtime log: fresh at start, one append per line, never written through a planted link.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/base/log.h"
#include "tests/support/test_support.h"

namespace kvn {
namespace {

// The log's folder is fixed at the reset that begins a run.
class Log : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* previous = getenv("TMPDIR")) previousTmpdir = previous;
    setenv("TMPDIR", tmp.path().c_str(), 1);
    ResetLog();
  }
  void TearDown() override {
    if (previousTmpdir.empty())
      unsetenv("TMPDIR");
    else
      setenv("TMPDIR", previousTmpdir.c_str(), 1);
  }
  test::TempDir tmp;
  std::string previousTmpdir;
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

// Anyone can plant something under the log's name in a shared folder: start-up never removes it,
// says so, and keeps its log beside it under a name of its own.
TEST_F(Log, WhatIsNoRegularFileKeepsItsPlaceAndTheLogGoesBesideIt) {
  ASSERT_EQ(mkdir(tmp.File("ErrorLog.txt").c_str(), 0700), 0);
  test::WriteFile(tmp.File("ErrorLog.txt/keep"), "kept\n");
  ::testing::internal::CaptureStderr();
  ResetLog();
  const std::string said = ::testing::internal::GetCapturedStderr();
  WriteLog("Start new log...\n");
  EXPECT_EQ(test::ReadFile(tmp.File("ErrorLog.txt/keep")), "kept\n");
  const std::string path = LogPath();
  EXPECT_NE(path, tmp.File("ErrorLog.txt"));
  EXPECT_EQ(path.rfind(tmp.File("ErrorLog.txt"), 0), 0u) << path;
  EXPECT_EQ(test::ReadFile(path), "Start new log...\n");
  EXPECT_NE(said.find(tmp.File("ErrorLog.txt")), std::string::npos) << said;
  EXPECT_NE(said.find(path), std::string::npos) << said;
}

}  // namespace
}  // namespace kvn
