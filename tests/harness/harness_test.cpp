// The harness decides: every deliberately broken case of harness_mutants, run the way CTest runs a
// test (through support/run_test.sh), must be reported as failed, naming the test and the end's error
// code where the program under test ended; the controls must pass or be skipped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace kvn::test {
namespace {

constexpr int kPassed = 0;
constexpr int kFailed = 1;
constexpr int kSkipped = 77;

ProcessResult RunMutant(const std::string& name) {
  ProcessOptions options;
  options.timeoutSeconds = 120;
  options.env["KVN_HEADLESS"] = "1";
  return RunProcess({std::string(KVN_SOURCE_DIR) + "/tests/support/run_test.sh", BuiltProgram("tests/harness_mutants"),
                     "--gtest_filter=Mutants." + name},
                    options);
}

struct MutantCase {
  const char* name;
  int verdict;
  const char* output;  // must appear in what the run printed
};

TEST(Harness, ReportsEveryBrokenCaseAsFailed) {
  const MutantCase cases[] = {
      {"Passes", kPassed, "[  PASSED  ] 1 test."},
      {"Skips", kSkipped, "skipped on purpose"},
      {"ExpectedEndComes", kPassed, "[  PASSED  ] 1 test."},
      {"BodyEndsTheProgram", kFailed,
       "program end in test Mutants.BodyEndsTheProgram with error code 9 (0009 out of bounds)"},
      {"FailedCheckThenProgramEnd", kFailed, "program end in test Mutants.FailedCheckThenProgramEnd with error code 0"},
      {"ProcessExitsWithStatusZeroMidTest", kFailed, "never reported a passed test"},
      {"ExpectedEndNeverComes", kFailed, "failed to die"},
      {"ExpectedEndWithAnotherCode", kFailed, "with error code 3 (0003 no such file)"},
      {"QuitKeyInAFrame", kFailed, "program end in test Mutants.QuitKeyInAFrame with error code 0"},
      {"NoSuchTest", kFailed, "never reported a passed test"},
  };
  for (const MutantCase& mutant : cases) {
    const ProcessResult run = RunMutant(mutant.name);
    ASSERT_FALSE(run.timedOut) << mutant.name;
    EXPECT_EQ(run.exitStatus, mutant.verdict) << mutant.name << "\n" << run.out << run.err;
    EXPECT_NE((run.out + run.err).find(mutant.output), std::string::npos)
        << mutant.name << " should print: " << mutant.output << "\n"
        << run.out << run.err;
  }
}

TEST(Harness, ReportsALeakMadeAfterTheWindowOpened) {
#if defined(KVN_SANITIZE)
  const ProcessResult run = RunMutant("LeakAfterTheWindowOpened");
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitStatus, kFailed) << run.out << run.err;
  const std::string output = run.out + run.err;
  EXPECT_NE(output.find("LeakSanitizer: detected memory leaks"), std::string::npos) << output;
  EXPECT_NE(output.find("harness_mutants.cpp"), std::string::npos) << "the report names the leaking line\n" << output;
#else
  GTEST_SKIP() << "leaks are checked in the sanitizer build";
#endif
}

// A batch run (all cases in one process, as the Windows build does under Wine) gives each case the verdict
// its own process would: from the batch's log where the log holds the case's end, else from a run of its
// own, so a case that ended the batch still fails and the cases after it still run.
TEST(Harness, BatchRunKeepsEachCasesVerdict) {
  const TempDir dir;
  const std::string runTest = std::string(KVN_SOURCE_DIR) + "/tests/support/run_test.sh";
  struct BatchCase {
    const char* name;
    int verdict;
    const char* output;
    bool fromBatch;
  };
  struct Batch {
    const char* filter;
    std::vector<BatchCase> cases;
  };
  const Batch batches[] = {
      {"Mutants.Passes:Mutants.Skips:Mutants.BodyEndsTheProgram:Mutants.ExpectedEndComes",
       {{"Passes", kPassed, "[       OK ] Mutants.Passes", true},
        {"Skips", kSkipped, "skipped on purpose", true},
        {"BodyEndsTheProgram", kFailed, "program end in test Mutants.BodyEndsTheProgram with error code 9", false},
        {"ExpectedEndComes", kPassed, "[  PASSED  ] 1 test.", false}}},
      {"Mutants.ExpectedEndNeverComes:Mutants.ExpectedEndWithAnotherCode",
       {{"ExpectedEndNeverComes", kFailed, "failed to die", true},
        {"ExpectedEndWithAnotherCode", kFailed, "with error code 3 (0003 no such file)", true}}},
  };
  int number = 0;
  for (const Batch& batch : batches) {
    const std::string log = dir.File("batch" + std::to_string(++number) + ".log");
    ProcessOptions options;
    options.timeoutSeconds = 120;
    options.env["KVN_HEADLESS"] = "1";
    const ProcessResult run = RunProcess(
        {runTest, "--batch", log, BuiltProgram("tests/harness_mutants"), std::string("--gtest_filter=") + batch.filter},
        options);
    ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
    for (const BatchCase& mutant : batch.cases) {
      const ProcessResult verdict = RunProcess({runTest, "--verdict-from", log, BuiltProgram("tests/harness_mutants"),
                                                std::string("--gtest_filter=Mutants.") + mutant.name},
                                               options);
      const std::string output = verdict.out + verdict.err;
      EXPECT_EQ(verdict.exitStatus, mutant.verdict) << mutant.name << "\n" << output;
      EXPECT_NE(output.find(mutant.output), std::string::npos) << mutant.name << " should print: " << mutant.output << "\n"
                                                               << output;
      EXPECT_EQ(output.find("verdict from the batch run") != std::string::npos, mutant.fromBatch)
          << mutant.name << "\n" << output;
    }
  }
}

}  // namespace
}  // namespace kvn::test
