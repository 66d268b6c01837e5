// The runtime's end handler, run in child processes: in debug mode the end report goes to the log
// once, however often EndProgram is called during the end; then "exit" and status 0.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "runtime/app/settings.h"
#include "runtime/app/shutdown.h"
#include "runtime/base/end_handler.h"
#include "runtime/base/log.h"
#include "runtime/values/error_state.h"
#include "tests/support/test_support.h"

namespace kvn {
namespace {

TEST(RuntimeEndDeath, DebugModeReportOnceThenExitAndStatusZero) {
  const test::TempDir folder;
  const std::string folderText = folder.path() + "/";
  EXPECT_EXIT(
      {
        dup2(STDERR_FILENO, STDOUT_FILENO);  // so that the death test sees standard output
        setenv("TMPDIR", folderText.c_str(), 1);
        setenv("TMP", folderText.c_str(), 1);  // Windows' temporary folder
        ResetLog();
        SetEndHandler(EndRuntimeProgram);
        ProjectSettings.debugMode = 1;
        std::atexit([] {
          EndProgram();
          std::fputs("second end returned\n", stderr);
        });
        SetLastError(9);
        EndProgram();
      },
      testing::ExitedWithCode(0), "^exit\nsecond end returned\n$");
  const std::string text = test::ReadFile(folder.File("ErrorLog.txt"));
  const std::string report = "-End On Line\n9\n-1\n0\n0\n";
  EXPECT_NE(text.find(report), std::string::npos) << text;
  EXPECT_EQ(text.find("-End On Line"), text.rfind("-End On Line")) << text;
}

}  // namespace
}  // namespace kvn
