// The start-up sequence: a fresh log, the timer, the engine with its window and context, the
// network, 3D scene and input objects, the window mode, the executable's folder as current
// directory, the first frame, and the sound engine. Every log line is written at its step.
#include <memory>
#include <string>

#include "runtime/app/callbacks.h"
#include "runtime/app/engine.h"
#include "runtime/app/entry.h"
#include "runtime/app/frame.h"
#include "runtime/app/runtime_context.h"
#include "runtime/app/scene3d.h"
#include "runtime/app/settings.h"
#include "runtime/app/shutdown.h"
#include "runtime/audio/audio_lifecycle.h"
#include "runtime/base/clock.h"
#include "runtime/base/end_handler.h"
#include "runtime/base/log.h"
#include "runtime/files/file_locator.h"
#include "runtime/gfx/backdrops.h"
#include "runtime/gfx/fonts.h"
#include "runtime/gfx/render_state.h"
#include "runtime/gfx/sprites.h"
#include "runtime/input/input_lifecycle.h"
#include "runtime/net/network.h"
#include "runtime/platform/os_files.h"
#include "runtime/platform/platform.h"
#include "runtime/values/rt_math.h"

namespace kvn {

std::string ExecutableFolder() {
  std::string path = platform::ExecutablePath();
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(0, slash);
}

int RuntimeStartup(int showCommand, const RtString& title) {
  SetEndHandler(EndRuntimeProgram);
  RuntimeContext& run = BeginRun();
  ResetLog();
  WriteLog("Start new log...\n");
  SetAutoPause(1);
  WriteLog("timer\n");
  WriteLog("deva\n");
  run.engine = std::make_unique<OpenGLDovizide>(run.graphics);
  WriteLog("deva init\n");

  const ProjectSettingsRecord& settings = ProjectSettings();
  if (!Engine()->CreateRenderWindow(settings.screenWidth, settings.screenHeight, 0, settings.frameRate,
                                    settings.multisampleLevel, settings.fullscreen != 0))
    return 0;

  // The sound driver starts here, ahead of the sound engine: the frame presented below waits a frame
  // time after the window's first one, and the steps up to it leave most of that time spare.
  platform::PrepareAudio();
  platform::SetWindowTitle(Engine()->window, title.c_str());
  platform::SetScreenshotWriter(WriteScreenshot);
  WriteLog("Cptn\n");
  WindowTitle() = title;

  SeedRandom(static_cast<int32_t>(TimerSinceStart()));
  WriteLog("Network\n");
  run.net.network = std::make_unique<NetworkObject>();
  run.scene = std::make_unique<Dovizide3D>(Engine());
  WriteLog("Input\n");
  WriteLog("Window mode\n");
  if (settings.fullscreen != 0)
    Engine()->SetFullscreenMode();
  else
    Engine()->SetWindowedMode();
  WriteLog("Create DXin\n");
  InitInput(Engine()->window, settings.hidePointer != 0);
  SetKeyboardWaitStep(TakeWindowEvents);
  WriteLog("reptr\n");
  SelectFont(0);
  WriteLog("getexe\n");

  const std::string folder = ExecutableFolder();
  WriteLog("cd\n");
  if (!platform::ChangeCurrentFolder(folder)) {
    // The log line below still names the folder; files are then looked up from the start folder.
  }
  WriteLogF("exepath=curdir= %s\n", folder.c_str());
  CreateFileLocators(platform::ExecutablePath());

  RestartTimer();
  SetClearColour(0);
  FlipBuffers();
  ResetRenderState();
  CreateBuiltinFont(0);
  for (const char* name : {"Media/smalfont.png", "Media/smalfont.bmp", "smalfont.png", "smalfont.bmp"}) {
    std::string located;
    if (LocateGeneralFile(name, &located)) {
      LoadFont(name, 0);
      break;
    }
  }
  SelectFont(0);

  paused() = 0;
  RestartTimer();
  if (showCommand == 0) Engine()->HideRenderWindow();
  SetMusicResumeReport([] { SetPaused(0); });
  InitSound();
  WriteLog("Init Finalized\n");
  return 0;
}

}  // namespace kvn
