// The one place where values keeps state outside the run context: the process-lifetime state and
// the way to the run's ValuesState.
#include "runtime/values/values_state.h"

namespace kvn {
namespace {

struct Holder {
  ValuesProcessState process;
  ValuesState* run = nullptr;
  ValuesState standby;
};

Holder holder;

}  // namespace

ValuesState& Values() { return holder.run != nullptr ? *holder.run : holder.standby; }

void UseValuesState(ValuesState* run) { holder.run = run; }

ValuesProcessState& ValuesProcess() { return holder.process; }

LastErrorRecord& LastError() { return holder.process.lastError; }

}  // namespace kvn
