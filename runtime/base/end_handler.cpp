// The installed end handler and the default one.
#include "runtime/base/end_handler.h"

#include <cstdio>

#include "runtime/platform/platform.h"

namespace kvn {
namespace {

EndHandler installedHandler = nullptr;

}  // namespace

void SetEndHandler(EndHandler handler) { installedHandler = handler; }

void RunEndHandler() {
  if (installedHandler != nullptr) installedHandler();
  std::fputs("exit\n", stdout);
  std::fflush(stdout);
  platform::ExitProcess(0);
}

}  // namespace kvn
