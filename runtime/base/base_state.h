// The base layer's state: what one run changes (the timer's readings, the screen orientation) in
// BaseState, which the run context holds and attaches for its run, and what lasts as long as the
// process (the counter's choice, the log's file, the end handler) in BaseProcessState.
#pragma once

#include <string>

#include "runtime/base/end_handler.h"

namespace kvn {

struct BaseState {
  double timerBase = 0;  // the timer's first reading in the run; 0 until there is one
  double frameNow = 0;
  double framePrevious = 0;
  double timerStart = 0;
  int orientation = 0;
};

// The base state of the run under way (see RunStateSlot); the run context attaches its own.
BaseState& Base();
void UseBaseState(BaseState* run);

struct BaseProcessState {
  // The file the log's lines go to: fixed at the first line of a process or at the reset that
  // begins a run (the temporary folder may differ between runs in one process).
  std::string logFile;
  EndHandler endHandler = nullptr;
};
BaseProcessState& BaseProcess();

}  // namespace kvn
