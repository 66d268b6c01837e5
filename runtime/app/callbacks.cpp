// Look-up and calls of script functions by name, and the pause state.
#include "runtime/app/callbacks.h"

#include <cstring>
#include <string>

#include "runtime/app/app_state.h"
#include "runtime/values/error_state.h"

namespace kvn {
namespace {

// Read when no table is set: its first entry has a null function, so the search finds nothing.
const ScriptFunctionEntry kNoFunctions[] = {{nullptr, nullptr}};

}  // namespace

int32_t& paused() { return App().paused; }
int32_t& autoPause() { return App().autoPause; }

void SetScriptFunctionTable(const ScriptFunctionEntry* table) { AppProcess().scriptFunctions = table; }

// The first matching name wins; the search stops at the first entry whose function is null.
ScriptFunction FindScriptFunction(const char* name) {
  const ScriptFunctionEntry* table = AppProcess().scriptFunctions;
  for (const ScriptFunctionEntry* entry = table != nullptr ? table : kNoFunctions; entry->function != nullptr;
       ++entry) {
    if (std::strcmp(entry->name, name) == 0) return entry->function;
  }
  return nullptr;
}

double CallByName(const char* name) {
  if (ScriptFunction function = FindScriptFunction(name)) {
    function();
    return 1;
  }
  // Misses of these two optional hooks stay quiet; any other missing name leaves a debugger line.
  if (std::strcmp(name, "KVN_ON_QUIT") == 0 || std::strcmp(name, "KVN_WIN32_MSG") == 0) return 0;
  const std::string line = std::string("CALLBYNAME \"") + name + "\" *** failed ***\n";
  DebugText(line.c_str());
  return 0;
}

void SetPaused(int32_t pause) {
  // Any nonzero pause counts as 1, but with autoPause off the result is always 0.
  const int32_t effective = autoPause() == 1 ? (pause != 0 ? 1 : 0) : 0;
  if (effective != paused()) {
    // Set before the callback, so the callback sees the new state; a repeated request calls
    // nothing.
    paused() = effective;
    CallByName(effective == 1 ? "KVN_ON_PAUSE" : "KVN_ON_RESUME");
  }
  paused() = effective;
}

void SetAutoPause(double enable) {
  autoPause() = enable != 0 ? 1 : 0;
  // Turning auto-pause off releases a paused run with one resume call.
  if (autoPause() == 0 && paused() == 1) {
    paused() = 0;
    CallByName("KVN_ON_RESUME");
  }
}

}  // namespace kvn
