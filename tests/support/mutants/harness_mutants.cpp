// Deliberately broken test cases for the tests of the harness (tests/harness): each is a way a test
// could wrongly look green. The harness must report every one but the controls as failed.
#include <gtest/gtest.h>

#include <cstdlib>

#include "runtime/app/frame.h"
#include "runtime/values/error_state.h"
#include "tests/support/headless_runtime.h"
#include "tests/support/program_end.h"

namespace kvn {
namespace {

TEST(Mutants, Passes) { EXPECT_EQ(1 + 1, 2); }

TEST(Mutants, Skips) { GTEST_SKIP() << "skipped on purpose"; }

TEST(Mutants, BodyEndsTheProgram) {
  SetLastError(kErrorOutOfBounds);
  EndProgram();
}

TEST(Mutants, FailedCheckThenProgramEnd) {
  EXPECT_EQ(1 + 1, 3);
  EndProgram();
}

TEST(Mutants, ProcessExitsWithStatusZeroMidTest) { std::exit(0); }

TEST(Mutants, ExpectedEndComes) { EXPECT_PROGRAM_END(EndScript(), 0, ""); }

TEST(Mutants, ExpectedEndNeverComes) { EXPECT_PROGRAM_END(SetLastError(3), 3, ""); }

TEST(Mutants, ExpectedEndWithAnotherCode) {
  EXPECT_PROGRAM_END(
      {
        SetLastError(kErrorNoSuchFile);
        EndProgram();
      },
      kErrorOutOfBounds, "");
}

// The quit key in a frame ends the program through the runtime, which installed its own end handler
// at start-up; the harness's must still be the one that runs.
TEST(Mutants, QuitKeyInAFrame) {
  test::HeadlessRuntime runtime;
  ASSERT_TRUE(runtime.Start("mutant", "1 key 1 down\n"));
  for (int frame = 0; frame < 4; ++frame) PresentFrame();
}

// Memory lost after the window opened, then an orderly shutdown: the sanitizer build must report it.
TEST(Mutants, LeakAfterTheWindowOpened) {
  test::HeadlessRuntime runtime;
  ASSERT_TRUE(runtime.Start("mutant"));
  volatile char* lost = new char[4096];
  lost[0] = 1;
  lost = nullptr;
  PresentFrame();
}

}  // namespace
}  // namespace kvn
