// The installed end handler and the default one.
#include "runtime/base/end_handler.h"

#include <cstdio>

#include "runtime/base/base_state.h"
#include "runtime/platform/platform.h"

namespace kvn {

void SetEndHandler(EndHandler handler) { BaseProcess().endHandler = handler; }

void RunEndHandler() {
  if (const EndHandler handler = BaseProcess().endHandler; handler != nullptr) handler();
  std::fputs("exit\n", stdout);
  std::fflush(stdout);
  platform::ExitProcess(0);
}

}  // namespace kvn
