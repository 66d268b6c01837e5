// LastError's texts, EndProgram with its once-flag (the rest of the end is the installed end
// handler's) and the exit status of an end on an error, assertions and the debugger, standard
// output and standard error texts.
#include "runtime/values/error_state.h"

#include <cstdio>

#include "runtime/base/end_handler.h"
#include "runtime/platform/os_process.h"
#include "runtime/platform/platform.h"
#include "runtime/values/values_state.h"

namespace kvn {

namespace {

// Any code not listed here, kErrorAssertion among them, reads as "unknown error".
const char* ErrorCodeText(int32_t code) {
  switch (code) {
    case kErrorSuccess: return "success";
    case kErrorNoSuchFile: return "no such file";
    case kErrorOutOfMemory: return "out of memory";
    case kErrorOutOfBounds: return "out of bounds";
    case kErrorOutOfData: return "out of data";
    default: return "unknown error";
  }
}

}  // namespace

void SetLastError(int32_t code) {
  LastError().code = code;
  // The error's line is the one last passed to SetScriptPosition; ClearLastError resets only the
  // code, so errorLine keeps its old value.
  LastError().errorLine = LastError().currentLine;
}

void ClearLastError() { LastError().code = kErrorSuccess; }

void SetScriptPosition(int32_t tag, int32_t line) {
  LastError().positionTag = tag;
  LastError().currentLine = line;
}

RtString ErrorText() {
  char text[64];
  // The code is zero-padded to at least four digits, so code 12 gives "0012" followed by a space
  // and its text.
  std::snprintf(text, sizeof text, "%.4d %s", LastError().code, ErrorCodeText(LastError().code));
  return RtString(text);
}

void EndProgram() {
  // A second call, such as one made from inside the end handler, returns at once, so the handler
  // runs only once.
  if (ValuesProcess().endInProgress) return;
  ValuesProcess().endInProgress = true;
  RunEndHandler();
}

void EndProgramOnError(int32_t code) {
  SetLastError(code);
  // An error raised after an end has started still records its code, but it leaves the end's error
  // flag as it was.
  if (!ValuesProcess().endInProgress) ValuesProcess().endOnError = true;
  EndProgram();
}

int32_t ProgramExitStatus() {
  // A nonzero status comes only from an end on an error, and only when that environment variable
  // is exactly "1"; codes outside 1 to 255 become 1.
  if (!ValuesProcess().endOnError || platform::EnvironmentValue("KVN_ERROR_STATUS") != "1") return 0;
  const int32_t code = LastError().code;
  return code >= 1 && code <= 255 ? code : 1;
}

bool EndInProgress() { return ValuesProcess().endInProgress; }

void EndScript() {
  SetLastError(kErrorSuccess);
  EndProgram();
}

void Assert(double value) {
  if (value != 0) return;
  // This line is reached only when value is 0, so the number appended is always 0.
  DebugText(RtString("Assertion: Value = ") + 0 + "\n");
  EndProgramOnError(kErrorAssertion);
}

void DebugText(const RtString& text) {
  if (!platform::DebuggerAttached()) return;
  platform::DebugOutput(("TX" + text).c_str());
}

void StandardOutputText(const RtString& text) { std::fputs(text.c_str(), stdout); }

void StandardErrorText(const RtString& text) { std::fputs(text.c_str(), stderr); }

}  // namespace kvn
