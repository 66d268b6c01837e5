// The one place where base keeps state outside the run context: the process-lifetime state and the
// way to the run's BaseState.
#include "runtime/base/base_state.h"

#include "runtime/base/run_state_slot.h"

namespace kvn {
namespace {

struct Holder {
  BaseProcessState process;
  RunStateSlot<BaseState> run;
};

Holder holder;

}  // namespace

BaseState& Base() { return holder.run.Get(); }

void UseBaseState(BaseState* run) { holder.run.Use(run); }

BaseProcessState& BaseProcess() { return holder.process; }

}  // namespace kvn
