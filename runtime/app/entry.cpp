// The process's way into the runtime and out through EndProgram.
#include "runtime/app/entry.h"

#include "runtime/app/runtime_context.h"
#include "runtime/app/settings.h"
#include "runtime/app/shutdown.h"
#include "runtime/base/end_handler.h"
#include "runtime/platform/platform.h"
#include "runtime/values/error_state.h"

namespace kvn {

int ProgramEntry(int argc, char** argv, const ProgramDefinition& program) {
  if (!platform::InitProcess(argc, argv)) return 2;
  // A program starting now has not begun to shut down, whatever ended before it in this process.
  ShutdownBegun() = false;
  SetScriptFunctionTable(program.scriptFunctions);
  CommandLine() = platform::ProcessCommandLine().c_str();
  // An end inside the settings function is already the runtime's: quit callback and end report.
  SetEndHandler(EndRuntimeProgram);
  if (program.setProjectSettings != nullptr) program.setProjectSettings();
  RuntimeStartup(1, AppId());
  LastError().code = 0;
  LastError().errorLine = 0;
  LastError().currentLine = 0;
  const double result = program.mainProgram != nullptr ? program.mainProgram() : 0;
  EndProgram();
  return static_cast<int>(result);
}

}  // namespace kvn
