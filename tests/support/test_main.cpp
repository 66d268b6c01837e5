// The main of every test program: GoogleTest with the harness's end handler in place, so that a
// program end inside a test fails that test instead of ending the process with status 0.
#include <gtest/gtest.h>

#include "tests/support/program_end.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  kvn::test::InstallTestEndHandler();
  return RUN_ALL_TESTS();
}
