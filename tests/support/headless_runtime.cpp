// The runtime started inside a test process.
#include "tests/support/headless_runtime.h"

#include <stdlib.h>

#include "runtime/app/engine.h"
#include "runtime/app/entry.h"
#include "runtime/app/settings.h"
#include "runtime/app/shutdown.h"
#include "runtime/platform/platform.h"
#include "tests/support/program_end.h"

namespace kvn::test {

// Unsetting KVN_REAL_CLOCK keeps a value left by the shell or an earlier test from changing the
// clock the runtime starts on.
bool StartHeadlessProcess(const TempDir& folder, const std::string& script, const char* scriptName) {
  setenv("KVN_HEADLESS", "1", 1);
  unsetenv("KVN_REAL_CLOCK");
  // An empty script clears KVN_SCRIPT, so a script set for an earlier start in this process is not
  // picked up.
  if (script.empty()) {
    unsetenv("KVN_SCRIPT");
  } else {
    WriteFile(folder.File(scriptName), script);
    setenv("KVN_SCRIPT", folder.File(scriptName).c_str(), 1);
  }
  // InitProcess gets a writable, null-ended argv, so the name lives in a local array rather than a
  // string literal.
  char name[] = "kelvane-test";
  char* argv[] = {name, nullptr};
  return platform::InitProcess(1, argv);
}

HeadlessRuntime::~HeadlessRuntime() {
  if (!started_) return;
  ShutdownRuntime();
  if (hadTmpdir_)
    setenv("TMPDIR", previousTmpdir_.c_str(), 1);
  else
    unsetenv("TMPDIR");
}

bool HeadlessRuntime::Start(const char* title, const std::string& script, void (*settings)()) {
  if (const char* previous = getenv("TMPDIR")) {
    hadTmpdir_ = true;
    previousTmpdir_ = previous;
  }
  // Set before any step that can fail, so the destructor still shuts down and restores TMPDIR
  // after Start returns false.
  started_ = true;
  setenv("TMPDIR", tmp_.path().c_str(), 1);
  const bool processReady = StartHeadlessProcess(tmp_, script, "script.txt");
  // Cleared once the platform layer has started, so the script does not stay set for later tests
  // in this process.
  unsetenv("KVN_SCRIPT");
  if (!processReady) return false;
  ProjectSettings() = ProjectSettingsRecord();
  if (settings != nullptr) settings();
  RuntimeStartup(1, title);
  // Installed only after RuntimeStartup, which installs the runtime's own handler; installing it
  // earlier would be overwritten.
  InstallTestEndHandler();
  return Engine() != nullptr && Engine()->window != nullptr;
}

}  // namespace kvn::test
