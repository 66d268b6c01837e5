// The runtime error state LastError, the one way the program ends (EndProgram), assertions, the
// small text outputs that error reporting uses, and the script's data lists.
#pragma once

#include <cstdint>

#include "runtime/values/rt_string.h"

namespace kvn {

// Error codes and their texts (ErrorText).
enum ErrorCode : int32_t {
  kErrorSuccess = 0,         // "success"
  kErrorNoSuchFile = 3,      // "no such file"
  kErrorOutOfMemory = 7,     // "out of memory"; also channel, font and sound slot numbers out of range
  kErrorMultiDimAppend = 8,  // appending to an array of more than one dimension ("unknown error")
  kErrorOutOfBounds = 9,     // "out of bounds"
  kErrorOutOfData = 20,      // "out of data"
  kErrorAssertion = 21,      // a failed assertion ("unknown error")
};

struct LastErrorRecord {
  int32_t code = 0;         // the last error code; 0 means success
  int32_t errorLine = 0;    // currentLine when the code was recorded
  int32_t currentLine = 0;  // script position marker (SetScriptPosition)
  int32_t positionTag = 0;  // second value of SetScriptPosition, reported at the end in debug mode
};

// The last error of the process (kept across runs: the end report reads it after the run).
LastErrorRecord& LastError();

// code = code, errorLine = currentLine.
void SetLastError(int32_t code);
// code = 0; the lines stay.
void ClearLastError();
void SetScriptPosition(int32_t tag, int32_t line);
// The code as at least four digits, a blank and its text: "0009 out of bounds".
RtString ErrorText();

// Ends the program through the installed end handler (for a started runtime: the debug-mode end
// report, the orderly shutdown, "exit" on standard output and status 0). It returns (at once) only
// when an end is already under way; the caller then continues without a valid result.
void EndProgram();
// Whether EndProgram has started.
bool EndInProgress();
// The script's end statement: SetLastError(0), then EndProgram.
void EndScript();
// Nothing when value is nonzero; otherwise "Assertion: Value = 0\n" to DebugText, code 21 and
// EndProgram.
void Assert(double value);

// "TX" + text to the debugger output, only when a debugger is attached.
void DebugText(const RtString& text);
// The text unchanged on standard output / standard error.
void StandardOutputText(const RtString& text);
void StandardErrorText(const RtString& text);

// ---- Data lists ------------------------------------------------------------------------------

// One item of a script data list: a number or a text. Lists are static tables:
//   static const DataItem kLevels[] = {3, 2.5, "MAZE"};
struct DataItem {
  constexpr DataItem(int value) : number(value) {}
  constexpr DataItem(double value) : number(value) {}
  constexpr DataItem(const char* value) : text(value != nullptr ? value : "") {}
  double number = 0;
  const char* text = nullptr;  // null for a number item
};

// Makes the list current and its first item the next one read.
void RestoreData(const DataItem* items, int32_t count);
template <int32_t N>
void RestoreData(const DataItem (&items)[N]) {
  RestoreData(items, N);
}
// Each read takes the next item: a number item as it is (truncated toward zero for ReadInteger, its
// number text form for ReadString), a text item through ToNumber / ToInteger or as it is. With no
// current list or past its last item: code 20 and EndProgram (then 0 or an empty string).
double ReadNumber();
int32_t ReadInteger();
RtString ReadString();

}  // namespace kvn
