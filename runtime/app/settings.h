// The project settings that the game's settings function writes before start-up, which start-up
// and the frame only read, and the runtime's static strings: command line, application identifier
// and the title the window shows while active.
#pragma once

#include <cstdint>

#include "runtime/values/rt_string.h"

namespace kvn {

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

// The settings of the process, which the program's settings function sets before start-up.
ProjectSettingsRecord& ProjectSettings();

RtString& CommandLine();
RtString& AppId();        // the settings function writes the application identifier here
RtString& WindowTitle();  // set at start-up to AppId()

}  // namespace kvn
