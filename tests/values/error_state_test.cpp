// The error state and its texts, EndProgram (run in child processes: the once-flag, the debug-mode
// report in the log, "exit" on standard output, status 0), assertions, debugger text and data lists.
#include "runtime/values/error_state.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "runtime/app/settings.h"
#include "tests/support/test_support.h"

namespace kvn {
namespace {

class ErrorStateTest : public testing::Test {
 protected:
  void SetUp() override { LastError = LastErrorRecord(); }
  void TearDown() override { LastError = LastErrorRecord(); }
};

void ReportCodeAtExit() {
  std::atexit([] { std::fprintf(stderr, "error code at exit: %d\n", LastError.code); });
}

TEST_F(ErrorStateTest, ErrorTextByCode) {
  struct Case {
    int32_t code;
    const char* text;
  };
  for (const Case& c : {Case{0, "0000 success"}, Case{3, "0003 no such file"}, Case{7, "0007 out of memory"},
                        Case{8, "0008 unknown error"}, Case{9, "0009 out of bounds"}, Case{20, "0020 out of data"},
                        Case{21, "0021 unknown error"}, Case{12345, "12345 unknown error"}}) {
    SetLastError(c.code);
    EXPECT_EQ(ErrorText(), c.text);
  }
  ClearLastError();
  EXPECT_EQ(ErrorText(), "0000 success");
}

TEST_F(ErrorStateTest, LinesFollowTheScriptPosition) {
  SetScriptPosition(4, 120);
  EXPECT_EQ(LastError.positionTag, 4);
  EXPECT_EQ(LastError.currentLine, 120);
  SetLastError(3);
  EXPECT_EQ(LastError.errorLine, 120);
  SetScriptPosition(5, 130);
  ClearLastError();
  EXPECT_EQ(LastError.code, 0);
  EXPECT_EQ(LastError.errorLine, 120);  // clearing leaves the lines alone
}

TEST_F(ErrorStateTest, TextOutputs) {
  testing::internal::CaptureStderr();
  StandardErrorText("to stderr %d\n");
  DebugText("nothing without a debugger");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "to stderr %d\n");
  testing::internal::CaptureStdout();
  StandardOutputText("to stdout");
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "to stdout");
}

TEST_F(ErrorStateTest, AssertWithNonzeroValueDoesNothing) {
  Assert(2);
  Assert(-0.5);
  EXPECT_EQ(LastError.code, 0);
  EXPECT_FALSE(EndInProgress());
}

TEST(ProgramEndDeath, ExitsWithStatusZeroAndSaysExit) {
  // Standard output goes to standard error here so that the death test can see it.
  EXPECT_EXIT(
      {
        dup2(STDERR_FILENO, STDOUT_FILENO);
        SetLastError(9);
        EndProgram();
      },
      testing::ExitedWithCode(0), "^exit\n$");
}

TEST(ProgramEndDeath, EndScriptAndAssertRecordTheirCodes) {
  EXPECT_EXIT(
      {
        ReportCodeAtExit();
        SetLastError(3);
        EndScript();
      },
      testing::ExitedWithCode(0), "error code at exit: 0\n");
  EXPECT_EXIT(
      {
        ReportCodeAtExit();
        Assert(0);
      },
      testing::ExitedWithCode(0), "error code at exit: 21\n");
}

// In debug mode the end report goes to the log once, however often EndProgram is called.
TEST(ProgramEndDeath, DebugModeReportIsWrittenOnce) {
  const test::TempDir folder;
  const std::string folderText = folder.path() + "/";
  EXPECT_EXIT(
      {
        setenv("TMPDIR", folderText.c_str(), 1);
        ProjectSettings.debugMode = 1;
        std::atexit([] {
          EndProgram();
          std::fputs("second end returned\n", stderr);
        });
        SetLastError(9);
        EndProgram();
      },
      testing::ExitedWithCode(0), "second end returned\n");
  const std::string text = test::ReadFile(folder.File("ErrorLog.txt"));
  const std::string report = "-End On Line\n9\n-1\n0\n0\n";
  EXPECT_NE(text.find(report), std::string::npos) << text;
  EXPECT_EQ(text.find("-End On Line"), text.rfind("-End On Line")) << text;
}

TEST_F(ErrorStateTest, DataListsReadNumbersAndTexts) {
  static const DataItem kItems[] = {3, 2.75, "7.9 apples", "word", -3.7, 0};
  RestoreData(kItems);
  EXPECT_EQ(ReadNumber(), 3);
  EXPECT_EQ(ReadString(), "2.75");
  EXPECT_EQ(ReadInteger(), 7);
  EXPECT_EQ(ReadNumber(), 0);
  EXPECT_EQ(ReadInteger(), -3);
  EXPECT_EQ(ReadString(), "0");
  RestoreData(kItems);
  EXPECT_EQ(ReadString(), "3");
  EXPECT_EQ(ReadNumber(), 2.75);
  EXPECT_EQ(ReadString(), "7.9 apples");
  EXPECT_EQ(LastError.code, 0);
}

TEST(DataListDeath, ReadingPastTheEndIsOutOfData) {
  static const DataItem kOne[] = {1};
  EXPECT_EXIT(
      {
        ReportCodeAtExit();
        RestoreData(kOne);
        ReadNumber();
        ReadString();
      },
      testing::ExitedWithCode(0), "error code at exit: 20\n");
  EXPECT_EXIT(
      {
        ReportCodeAtExit();
        RestoreData(nullptr, 0);
        ReadInteger();
      },
      testing::ExitedWithCode(0), "error code at exit: 20\n");
}

}  // namespace
}  // namespace kvn
