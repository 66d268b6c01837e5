// ShutdownRuntime: the quit callback, then music, file channels, network, input, sound, engine,
// 3D scene and window, in that order, each only when it exists.
#include "runtime/app/shutdown.h"

#include <cstdio>
#include <string>

#include "runtime/app/callbacks.h"
#include "runtime/app/engine.h"
#include "runtime/app/entry.h"
#include "runtime/app/runtime_context.h"
#include "runtime/app/scene3d.h"
#include "runtime/app/settings.h"
#include "runtime/audio/audio_lifecycle.h"
#include "runtime/base/log.h"
#include "runtime/files/file_channels.h"
#include "runtime/files/file_locator.h"
#include "runtime/files/ini_store.h"
#include "runtime/files/line_store.h"
#include "runtime/input/input_lifecycle.h"
#include "runtime/net/network.h"
#include "runtime/platform/os_files.h"
#include "runtime/platform/platform.h"
#include "runtime/values/error_state.h"

namespace kvn {

void ShutdownRuntime() {
  if (ShutdownBegun()) return;
  ShutdownBegun() = true;
  // The quit callback runs even when the program ends before start-up (inside the settings function).
  CallByName("KVN_ON_QUIT");
  RuntimeContext* run = CurrentRun();
  if (run == nullptr || run->engine == nullptr) {
    EndRun();
    return;
  }
  WriteLog("Shutdown KVN\n");
  StopMusic();
  if (!platform::ChangeCurrentFolder(ExecutableFolder())) {
    // Nothing depends on the folder from here on.
  }
  CloseAllChannels();
  FlushSettings();
  FlushLineStore();
  if (run->net.network != nullptr) {
    run->net.network->Shutdown();
    run->net.network.reset();
  }
  ReleaseSocketLibrary();
  // What start-up installed in input and audio goes with them.
  SetKeyboardWaitStep(nullptr);
  ReleaseInput();
  SetMusicResumeReport(nullptr);
  ReleaseSound();
  run->engine.reset();
  run->scene.reset();
  ReleaseFileLocators();
  EndRun();
  platform::QuitVideo();
  WriteLog("kvn is shutdown\n");
}

}  // namespace kvn

namespace kvn {

void EndRuntimeProgram() {
  if (ProjectSettings().debugMode != 0) {
    WriteLog("-End On Line\n");
    // In 64 bits: errorLine - 1 must not overflow.
    for (int64_t value : {int64_t{LastError().code}, int64_t{LastError().errorLine} - 1,
                          int64_t{LastError().currentLine}, int64_t{LastError().positionTag}}) {
      WriteLogF("%lld\n", static_cast<long long>(value));
    }
  }
  ShutdownRuntime();
  std::fputs("exit\n", stdout);
  std::fflush(stdout);
  platform::ExitProcess(ProgramExitStatus());
}

}  // namespace kvn
