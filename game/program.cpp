// The game's settings and main program body: a 640 by 480 window titled "AORB09_Zorvik", then
// frames until the program is ended.
#include "game/program.h"

#include "runtime/app/frame.h"
#include "runtime/app/settings.h"

namespace zorvik {

void SetProjectSettings() {
  kvn::ProjectSettings.screenWidth = 640;
  kvn::ProjectSettings.screenHeight = 480;
  kvn::ProjectSettings.fullscreen = 0;
  kvn::ProjectSettings.debugMode = 0;
  kvn::ProjectSettings.hidePointer = 0;
  kvn::ProjectSettings.multisampleLevel = 0;
  kvn::ProjectSettings.frameRate = 60;
  kvn::AppId() = "AORB09_Zorvik";
}

double MainProgram() {
  kvn::SetFrameLimit(30);
  for (;;) kvn::PresentFrame();
}

const kvn::ProgramDefinition& Program() {
  static const kvn::ScriptFunctionEntry kScriptFunctions[] = {{nullptr, nullptr}};
  static const kvn::ProgramDefinition program{SetProjectSettings, MainProgram, kScriptFunctions};
  return program;
}

}  // namespace zorvik
