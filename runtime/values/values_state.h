// The values layer's state: what one run changes (the data list's read position, the random
// generator) in ValuesState, which the run context holds and attaches for its run, and what lasts as
// long as the process (the last error, the end under way, the arrays' scratch elements) in
// ValuesProcessState.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "runtime/values/error_state.h"

namespace kvn {

struct DataItem;

// The current data list and the index of the next item read.
struct DataListState {
  const DataItem* list = nullptr;
  int32_t length = 0;
  int32_t position = 0;
};

// The random generator (ISAAC): 256 words of memory, a result block of 256 words and the three
// accumulators; unseeded, it seeds itself with 0 on its first draw.
struct RandomState {
  static constexpr int kWords = 256;
  uint32_t memory[kWords] = {};
  uint32_t results[kWords] = {};
  uint32_t a = 0, b = 0, c = 0;
  bool seeded = false;
};

// A fresh run's values state is a new object.
struct ValuesState {
  DataListState data;
  RandomState random;
};

// The values state of the run under way; outside a run (a program's settings function, the tests of
// values alone) a standby state that serves until the next run attaches its own.
ValuesState& Values();
// The run context attaches its state at the start of a run and detaches it (null) at its end.
void UseValuesState(ValuesState* run);

// Process-lifetime: the last error (LastError()), whether the program's end has begun and whether
// it is an end on an error, and the scratch elements of failed array accesses, each with the key of
// its element type.
struct ValuesProcessState {
  LastErrorRecord lastError;
  bool endInProgress = false;
  bool endOnError = false;
  std::vector<std::pair<const void*, std::unique_ptr<detail::ScratchElement>>> scratchElements;
};
ValuesProcessState& ValuesProcess();

}  // namespace kvn
