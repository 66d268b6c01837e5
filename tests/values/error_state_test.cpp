// The error state and its texts, EndProgram (run in child processes: the once-flag and the end
// handler slot), assertions, debugger text and data lists.
#include "runtime/values/error_state.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "runtime/base/end_handler.h"
#include "tests/support/program_end.h"
#include "tests/support/test_support.h"

namespace kvn {
namespace {

// LastError() hands out one record that lives across tests, so each test starts and ends with a
// default LastErrorRecord; a code or line left by one test would otherwise show up in the next.
class ErrorStateTest : public testing::Test {
 protected:
  void SetUp() override { LastError() = LastErrorRecord(); }
  void TearDown() override { LastError() = LastErrorRecord(); }
};

TEST_F(ErrorStateTest, ErrorTextByCode) {
  struct Case {
    int32_t code;
    const char* text;
  };
  // Known codes map to their own texts, and any other code gives "unknown error". The code is
  // padded to four digits, so 3 reads "0003", while 12345 is already longer and prints in full.
  for (const Case& c : {Case{0, "0000 success"}, Case{3, "0003 no such file"}, Case{7, "0007 out of memory"},
                        Case{8, "0008 unknown error"}, Case{9, "0009 out of bounds"}, Case{20, "0020 out of data"},
                        Case{21, "0021 unknown error"}, Case{12345, "12345 unknown error"}}) {
    SetLastError(c.code);
    EXPECT_EQ(ErrorText(), c.text);
  }
  // Clearing puts the code back to 0, so the text returns to the success entry.
  ClearLastError();
  EXPECT_EQ(ErrorText(), "0000 success");
}

TEST_F(ErrorStateTest, LinesFollowTheScriptPosition) {
  SetScriptPosition(4, 120);
  EXPECT_EQ(LastError().positionTag, 4);
  EXPECT_EQ(LastError().currentLine, 120);
  SetLastError(3);
  EXPECT_EQ(LastError().errorLine, 120);
  SetScriptPosition(5, 130);
  ClearLastError();
  EXPECT_EQ(LastError().code, 0);
  EXPECT_EQ(LastError().errorLine, 120);  // clearing leaves the lines alone
}

TEST_F(ErrorStateTest, TextOutputs) {
  testing::internal::CaptureStderr();
  // The text is written as given, with the "%d" left unexpanded. DebugText adds nothing to stderr
  // when no debugger is attached.
  StandardErrorText("to stderr %d\n");
  DebugText("nothing without a debugger");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "to stderr %d\n");
  testing::internal::CaptureStdout();
  StandardOutputText("to stdout");
  // Standard output is buffered by stdio, so it is flushed before the capture is read; otherwise
  // the text could still be in the buffer.
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "to stdout");
}

TEST_F(ErrorStateTest, AssertWithNonzeroValueDoesNothing) {
  // Only a zero value ends the program (see the Assert(0) case below). Nonzero integers and
  // doubles, including a negative fraction, leave the code and the end state untouched.
  Assert(2);
  Assert(-0.5);
  EXPECT_EQ(LastError().code, 0);
  EXPECT_FALSE(EndInProgress());
}

// Without an installed end handler a program end only says "exit" and ends with status 0; the installed
// one runs once, however often EndProgram is called during the end.
TEST(ProgramEndDeath, DefaultAndInstalledHandlers) {
  EXPECT_EXIT(
      {
        dup2(STDERR_FILENO, STDOUT_FILENO);  // so that the death test sees standard output
        SetEndHandler(nullptr);
        SetLastError(9);
        EndProgram();
      },
      testing::ExitedWithCode(0), "^exit\n$");
  EXPECT_EXIT(
      {
        SetEndHandler([] {
          // EndInProgress is already true when the handler runs, so this prints 1.
          std::fprintf(stderr, "handler, end in progress %d\n", EndInProgress() ? 1 : 0);
          // This nested call returns without running the handler a second time. std::_Exit then
          // ends the child with 5 at once.
          EndProgram();
          std::fprintf(stderr, "second end returned\n");
          std::_Exit(5);
        });
        EndProgram();
      },
      testing::ExitedWithCode(5), "^handler, end in progress 1\nsecond end returned\n$");
}

TEST(ProgramEndDeath, EndScriptAndAssertRecordTheirCodes) {
  // EndScript ends with 0 even though code 3 was set just before, while a failed Assert ends with
  // 21.
  EXPECT_PROGRAM_END(
      {
        SetLastError(3);
        EndScript();
      },
      0, "");
  EXPECT_PROGRAM_END(Assert(0), 21, "");
}

TEST_F(ErrorStateTest, DataListsReadNumbersAndTexts) {
  // The list mixes numbers and texts, and each read converts the item it meets. 2.75 read as a
  // string gives "2.75", "7.9 apples" read as an integer gives 7, and "word" read as a number
  // gives 0. -3.7 truncates to -3, and 0 read as a string gives "0".
  static const DataItem kItems[] = {3, 2.75, "7.9 apples", "word", -3.7, 0};
  RestoreData(kItems);
  EXPECT_EQ(ReadNumber(), 3);
  EXPECT_EQ(ReadString(), "2.75");
  EXPECT_EQ(ReadInteger(), 7);
  EXPECT_EQ(ReadNumber(), 0);
  EXPECT_EQ(ReadInteger(), -3);
  EXPECT_EQ(ReadString(), "0");
  // RestoreData moves the read cursor back to the first item, so the same list can be read again
  // with other kinds.
  RestoreData(kItems);
  EXPECT_EQ(ReadString(), "3");
  EXPECT_EQ(ReadNumber(), 2.75);
  EXPECT_EQ(ReadString(), "7.9 apples");
  EXPECT_EQ(LastError().code, 0);
}

TEST(DataListDeath, ReadingPastTheEndIsOutOfData) {
  static const DataItem kOne[] = {1};
  // The single item is used up by ReadNumber, so ReadString ends the program with 20.
  EXPECT_PROGRAM_END(
      {
        RestoreData(kOne);
        ReadNumber();
        ReadString();
      },
      20, "");
  // A null list with count 0 is accepted, and its first read is already past the end.
  EXPECT_PROGRAM_END(
      {
        RestoreData(nullptr, 0);
        ReadInteger();
      },
      20, "");
}

}  // namespace
}  // namespace kvn
