// The one place where values keeps state outside the run context: the process-lifetime state and
// the way to the run's ValuesState.
#include "runtime/values/values_state.h"

#include "runtime/base/run_state_slot.h"

namespace kvn {
namespace {

struct Holder {
  ValuesProcessState process;
  RunStateSlot<ValuesState> run;
};

Holder holder;

}  // namespace

ValuesState& Values() { return holder.run.Get(); }

void UseValuesState(ValuesState* run) { holder.run.Use(run); }

ValuesProcessState& ValuesProcess() { return holder.process; }

LastErrorRecord& LastError() { return holder.process.lastError; }

}  // namespace kvn
