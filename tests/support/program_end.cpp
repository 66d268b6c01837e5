// The harness's end handler.
#include "tests/support/program_end.h"

#include <unistd.h>

#include <cstdio>
#include <regex>

#include <gmock/gmock.h>

#include "runtime/base/end_handler.h"
#include "runtime/values/error_state.h"

namespace kvn::test {
namespace {

[[noreturn]] void EndInsideATest() {
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  const std::string name =
      test != nullptr ? std::string(test->test_suite_name()) + "." + test->name() : std::string("(no test)");
  std::fprintf(stderr, "kelvane test: program end in test %s with error code %d (%s)\n", name.c_str(), LastError().code,
               ErrorText().c_str());
  std::fflush(stderr);
  std::fflush(stdout);
  _exit(kProgramEndStatus);
}

}  // namespace

void InstallTestEndHandler() { SetEndHandler(EndInsideATest); }

std::string ProgramEndPattern(int code, const std::string& before) {
  const std::string end = "program end in test [^ ]+ with error code " + std::to_string(code) + " ";
  return before.empty() ? end : "(" + before + ").*" + end;
}

::testing::Matcher<const std::string&> ContainsExtendedRegex(const std::string& pattern) {
#if defined(_WIN32)
  // The C++ library's POSIX grammar refuses escapes such as "\]" that GoogleTest's accepts, so the
  // pattern is read as ECMAScript, with "." (outside brackets) matching line ends too, as in POSIX.
  std::string ecma;
  bool escaped = false;
  bool inBrackets = false;
  for (const char c : pattern) {
    if (!escaped && !inBrackets && c == '.') {
      ecma += "[\\s\\S]";
      continue;
    }
    if (!escaped && c == '[') inBrackets = true;
    if (!escaped && c == ']') inBrackets = false;
    escaped = !escaped && c == '\\';
    ecma += c;
  }
  const std::regex expression(ecma);
  return ::testing::Truly([expression](const std::string& text) { return std::regex_search(text, expression); });
#else
  return ::testing::ContainsRegex(pattern);
#endif
}

}  // namespace kvn::test
