// The runtime started inside a test process, headless, and shut down again at the end of the test.
#pragma once

#include <string>

#include "tests/support/test_support.h"

namespace kvn::test {

// Starts the process's platform layer headless on the virtual clock, fed by the script (none when
// empty), which is written into the folder as scriptName. KVN_SCRIPT stays set for the process.
bool StartHeadlessProcess(const TempDir& folder, const std::string& script, const char* scriptName);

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

}  // namespace kvn::test
