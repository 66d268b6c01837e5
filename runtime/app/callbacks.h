// Script functions called by name, the reserved callbacks ("KVN_ON_QUIT", "KVN_ON_PAUSE",
// "KVN_ON_RESUME", "KVN_WIN32_MSG") and the pause state that window activation drives.
#pragma once

#include <cstdint>

namespace kvn {

using ScriptFunction = double (*)();

// One entry of the program's script function table; the table ends with a null function.
struct ScriptFunctionEntry {
  ScriptFunction function;
  const char* name;
};

void SetScriptFunctionTable(const ScriptFunctionEntry* table);
ScriptFunction FindScriptFunction(const char* name);
// 1 when a function of that name was found and called, else 0 (with a debugger line for names other
// than "KVN_ON_QUIT" and "KVN_WIN32_MSG").
double CallByName(const char* name);

// The pause state of the run: paused (1) or not, and whether focus changes pause (1) or not.
int32_t& paused();
int32_t& autoPause();

void SetPaused(int32_t pause);
void SetAutoPause(double enable);

}  // namespace kvn
