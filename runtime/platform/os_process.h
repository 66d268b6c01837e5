// The process's own services from the operating system: where the executable and the temporary
// folder are, the debugger, giving freed memory back, and the environment. process_posix.cpp and
// process_win32.cpp implement them; the build takes one.
#pragma once

#include <string>
#include <vector>

namespace kvn::platform {

std::string ExecutablePath();  // full path of the running executable, "/" between folders
// The user's temporary folder with "/" between folders, always ending with "/": $TMPDIR, else "/tmp"
// on POSIX; the system's temporary path on Windows (C:/Temp/, made when missing, when it has none).
std::string TempFolder();
bool DebuggerAttached();
void DebugOutput(const char* text);  // the debugger's output (standard error on POSIX)
// Gives the free pages of the heap back to the system (what loading and the driver's shader
// compiles freed stays resident otherwise); takes about a millisecond.
void ReturnFreeMemory();

// The environment: a variable's value ("" when unset), every "name=value" entry in the order the
// environment holds them, and setting one for this process and the programs it starts (an empty value
// removes it).
std::string EnvironmentValue(const std::string& name);
std::vector<std::string> EnvironmentEntries();
void SetEnvironmentValue(const std::string& name, const std::string& value);

}  // namespace kvn::platform
