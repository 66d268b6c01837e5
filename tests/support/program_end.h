// Program ends inside a test: the harness's end handler, which fails the running test, and the
// expectation for a test that ends the program on purpose.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace kvn::test {

// The exit status of a test process in which the program under test ended (EndProgram).
inline constexpr int kProgramEndStatus = 86;

// The harness's end handler: names the running test and the end's error code on standard error, then
// ends the process with kProgramEndStatus, so that the test fails. The tests' main installs it, and
// HeadlessRuntime::Start again after the runtime's start-up has installed the runtime's own.
void InstallTestEndHandler();

// What the end handler writes, as a regular expression, after `before` (a regular expression too).
std::string ProgramEndPattern(int code, const std::string& before);

// Standard error that holds a match of the POSIX extended regular expression: GoogleTest's own on
// Linux; on Windows, where GoogleTest has only its simple expressions, the C++ library's.
::testing::Matcher<const std::string&> ContainsExtendedRegex(const std::string& pattern);

}  // namespace kvn::test

// Expects the statement, run in a death-test child, to end the program with the error code `code`,
// with standard error matching `before` first. A statement that returns fails the test.
#define EXPECT_PROGRAM_END(statement, code, before)                                 \
  EXPECT_EXIT(statement, ::testing::ExitedWithCode(::kvn::test::kProgramEndStatus), \
              ::kvn::test::ContainsExtendedRegex(::kvn::test::ProgramEndPattern(code, before)))
