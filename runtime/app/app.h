/// The application frame: program entry with the program's settings, main body and script functions,
/// the project settings, the frame loop with its frame limit and waits, script functions called by
/// name, and the pause state.
///
/// Quit keys: by default PresentFrame and the waits (Hibernate, WaitForKey, WaitForMouse) end the
/// program in order (EndProgram, exit status 0) while Escape, scan code 1, is down (code 129 too,
/// which no key of a PC keyboard sends). SetQuitKeyEnabled(0) turns that off, for a game that reads
/// Escape itself, and SetQuitKeyEnabled(1) on again. Left Alt with F4 (scan codes 56 and 62) ends the
/// program from PresentFrame whatever SetQuitKeyEnabled says, and so does closing the window.
/// Alt+Enter and F11 switch between the window and the whole screen.
///
/// Hooks: the runtime calls the script functions of the program's table
/// (ProgramDefinition::scriptFunctions, for instance
/// `{{SaveProgress, "KVN_ON_QUIT"}, {nullptr, nullptr}}`) that have these names, when it has them:
/// - "KVN_ON_QUIT": once when the program ends, whichever way (the main program returning,
///   EndProgram, a quit key, the window closed, a fatal error), before the runtime lets go of music,
///   file channels, the settings file and the window: it may still write files and settings, which are
///   written back after it.
/// - "KVN_ON_PAUSE" and "KVN_ON_RESUME": when the window loses and regains the focus while
///   SetAutoPause is on (the default; not with ProjectSettingsRecord::debugMode).
/// - "KVN_WIN32_MSG": once for each window event, before the runtime takes it.
#pragma once

#include <cstdint>

#include "runtime/values/values.h"

namespace kvn {

// ---- Program entry -------------------------------------------------------------------------------

/// A script function: no arguments, a number nobody reads.
using ScriptFunction = double (*)();

/// One entry of the program's script function table; the table ends with a null function.
struct ScriptFunctionEntry {
  ScriptFunction function;  ///< the function
  const char* name;         ///< its name, as CallByName takes it
};

/// What a program hands to ProgramEntry: its settings function, main program body and script functions.
struct ProgramDefinition {
  void (*setProjectSettings)();                ///< writes the project settings before start-up
  double (*mainProgram)();                     ///< the main program body, run after start-up
  const ScriptFunctionEntry* scriptFunctions;  ///< ends with a null function; may be null
};

// Keeps the command line, calls the settings function, starts the runtime, runs the main program
// and ends through EndProgram. Returns only when the program cannot start (status 2).
/// Runs the program: settings function, start-up, main program, EndProgram; returns 2 only when it cannot start.
int ProgramEntry(int argc, char** argv, const ProgramDefinition& program);

// ---- Project settings ----------------------------------------------------------------------------
// Written by the program's settings function before start-up; start-up and the frame only read them.

/// The settings a program's settings function writes before start-up.
struct ProjectSettingsRecord {
  int32_t screenWidth = 640;     ///< width of the picture drawn, in pixels
  int32_t screenHeight = 480;    ///< height of the picture drawn, in pixels
  int32_t fullscreen = 0;        ///< 1: the whole screen
  int32_t debugMode = 0;         ///< no pause on deactivation; end-of-program report in the log
  int32_t hidePointer = 0;       ///< 1: the pointer hidden and the mouse taken exclusively
  int32_t multisampleLevel = 0;  ///< multisampling samples; 0 for none
  int32_t frameRate = 60;        ///< frames per second the frame loop waits for
  /// The window opens this many times the screen size; the picture drawn stays screenWidth by
  /// screenHeight and is scaled to whatever size the window has (ignored when headless).
  int32_t windowScale = 1;
};

/// The project settings of the process, which the program's settings function sets before start-up.
ProjectSettingsRecord& ProjectSettings();

/// The command line the program was started with, kept as one text.
RtString& CommandLine();
/// The application identifier, which the settings function writes and the window title starts from.
RtString& AppId();  // the settings function writes the application identifier here

// ---- Notices -------------------------------------------------------------------------------------

// For what a player must read even without a console (Windows' programs have none): the box waits
// until it is closed. Headless there is nobody to close it, and nothing is shown.
/// Shows a warning box with the title and text until the player closes it; nothing when headless.
void ShowWarningBox(const RtString& title, const RtString& text);

// ---- Frame loop ----------------------------------------------------------------------------------

/// Sets the frames per second PresentFrame keeps to; a rate below 1 means a frame every 2 ms.
void SetFrameLimit(double rate);
/// Lets the quit keys end the program from PresentFrame (value != 0) or not.
void SetQuitKeyEnabled(double value);
/// Ends the frame: input poll, quit keys, music loop, window events, buffer swap, frame wait, render state reset.
void PresentFrame();
/// A short wait for input (at most 15 steps of 5 ms) without a frame; a close request or quit key ends the program.
void Hibernate();
/// Waits without presenting frames until a key is typed (dropping typed characters); a close request ends the program.
void WaitForKey();
/// Waits without presenting frames until a main mouse button is pressed and released.
void WaitForMouse();
/// The number of PresentFrame calls made so far.
int64_t PresentedFrames();

// ---- Script functions by name and the pause state --------------------------------------------------

/// The script function of that name in the program's table, or null when there is none.
ScriptFunction FindScriptFunction(const char* name);
// 1 when a function of that name was found and called, else 0 (with a debugger line for names other
// than "KVN_ON_QUIT" and "KVN_WIN32_MSG").
/// Calls the script function of that name: 1 when it was found and called, else 0.
double CallByName(const char* name);
/// Pauses (pause != 0) or resumes while focus changes pause, calling "KVN_ON_PAUSE" or "KVN_ON_RESUME" on a change.
void SetPaused(int32_t pause);
/// Whether losing the window's focus pauses the program (enable != 0); turning it off resumes a paused program.
void SetAutoPause(double enable);

}  // namespace kvn
