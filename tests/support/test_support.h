// Helpers shared by the tests: temporary folders, whole-file reads and writes, running a built
// program as a child process with its own environment, capturing its output, and the harness's
// handling of program ends inside a test.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace kvn::test {

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);
std::vector<std::string> SplitLines(const std::string& text);

struct ProcessResult {
  int exitStatus = -1;  // the exit code, or 128 + signal number
  bool timedOut = false;
  std::string out;
  std::string err;
};

struct ProcessOptions {
  std::map<std::string, std::string> env;  // added to the environment; an empty value removes the name
  std::string workingDir;                  // empty: the current folder
  double timeoutSeconds = 60;              // then the child is killed
  int signal = 0;                          // sent once after signalAfterSeconds when nonzero
  double signalAfterSeconds = 0;
};

ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options);

// The runtime started in this process, headless on the virtual clock, with its temporary folder (and
// so its log) in a folder of its own and an optional automation script. Program ends go to the
// harness's end handler. When the object goes the runtime shuts down (in the sanitizer build that
// checks for leaks) and the previous TMPDIR comes back; the next object may start it again.
class HeadlessRuntime {
 public:
  HeadlessRuntime() = default;
  ~HeadlessRuntime();
  HeadlessRuntime(const HeadlessRuntime&) = delete;
  HeadlessRuntime& operator=(const HeadlessRuntime&) = delete;

  // False when the process cannot start or no window came up. settings, when given, runs after the
  // project settings are reset to their defaults, as a program's settings function would.
  bool Start(const char* title, const std::string& script = "", void (*settings)() = nullptr);
  const TempDir& tmp() const { return tmp_; }

 private:
  TempDir tmp_;
  std::string previousTmpdir_;
  bool hadTmpdir_ = false;
  bool started_ = false;
};

// ---- Program ends inside a test ------------------------------------------------------------------

// The exit status of a test process in which the program under test ended (EndProgram).
inline constexpr int kProgramEndStatus = 86;

// The harness's end handler: names the running test and the end's error code on standard error, then
// ends the process with kProgramEndStatus, so that the test fails. The tests' main installs it, and
// HeadlessRuntime::Start again after the runtime's start-up has installed the runtime's own.
void InstallTestEndHandler();

// What the end handler writes, as a regular expression, after `before` (a regular expression too).
std::string ProgramEndPattern(int code, const std::string& before);

// Keeps a test's input as a seed of the fuzz target of that name (build/fuzz-corpus/TARGET/NAME), so
// that the fuzzers start from the shapes the tests know.
void WriteFuzzSeed(const std::string& target, const std::string& name, const std::string& bytes);

// Full path of a program built beside the game (build/zorvik, build/zorvik-hiscore, ...).
std::string BuiltProgram(const std::string& name);

// Anonymous resident memory of this process in kB (RssAnon of /proc/self/status); -1 when unknown.
long RssAnonKb();

// Leaves about 48 MB of freed blocks in the allocator's heap, held there by one block above them
// that the caller frees (std::free) once done; the blocks were written, so they are resident.
void* LeaveFreedHeap();

}  // namespace kvn::test

// Expects the statement, run in a death-test child, to end the program with the error code `code`,
// with standard error matching `before` first. A statement that returns fails the test.
#define EXPECT_PROGRAM_END(statement, code, before) \
  EXPECT_EXIT(statement, ::testing::ExitedWithCode(::kvn::test::kProgramEndStatus), \
              ::kvn::test::ProgramEndPattern(code, before))
