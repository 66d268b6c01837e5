/// The application frame: program entry with the program's settings, main body and script functions,
/// the project settings, the frame loop with its frame limit and waits, script functions called by
/// name, and the pause state.
#pragma once

#include <cstdint>

#include "runtime/values/values.h"

namespace kvn {

// ---- Program entry -------------------------------------------------------------------------------

using ScriptFunction = double (*)();

// One entry of the program's script function table; the table ends with a null function.
struct ScriptFunctionEntry {
  ScriptFunction function;
  const char* name;
};

struct ProgramDefinition {
  void (*setProjectSettings)();
  double (*mainProgram)();
  const ScriptFunctionEntry* scriptFunctions;  // ends with a null function; may be null
};

// Keeps the command line, calls the settings function, starts the runtime, runs the main program
// and ends through EndProgram. Returns only when the program cannot start (status 2).
int ProgramEntry(int argc, char** argv, const ProgramDefinition& program);

// ---- Project settings ----------------------------------------------------------------------------
// Written by the program's settings function before start-up; start-up and the frame only read them.

struct ProjectSettingsRecord {
  int32_t screenWidth = 640;
  int32_t screenHeight = 480;
  int32_t fullscreen = 0;
  int32_t debugMode = 0;  // no pause on deactivation; end-of-program report in the log
  int32_t hidePointer = 0;
  int32_t multisampleLevel = 0;
  int32_t frameRate = 60;
  // The window opens this many times the screen size; the picture drawn stays screenWidth by
  // screenHeight and is scaled to whatever size the window has (ignored when headless).
  int32_t windowScale = 1;
};

extern ProjectSettingsRecord ProjectSettings;

RtString& CommandLine();
RtString& AppId();  // the settings function writes the application identifier here

// ---- Frame loop ----------------------------------------------------------------------------------

void SetFrameLimit(double rate);
void SetQuitKeyEnabled(double value);
void PresentFrame();
void Hibernate();
void WaitForKey();
void WaitForMouse();
// The number of PresentFrame calls made so far.
int64_t PresentedFrames();

// ---- Script functions by name and the pause state --------------------------------------------------

ScriptFunction FindScriptFunction(const char* name);
// 1 when a function of that name was found and called, else 0 (with a debugger line for names other
// than "KVN_ON_QUIT" and "KVN_WIN32_MSG").
double CallByName(const char* name);
void SetPaused(int32_t pause);
void SetAutoPause(double enable);

}  // namespace kvn
