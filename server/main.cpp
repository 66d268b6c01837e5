// zorvik-hiscore: the Zorvik hiscore server. Parses the options, opens the database (waiting for
// a PostgreSQL server that cannot be reached yet), serves until SIGINT or SIGTERM, then finishes
// the requests under way, stores the rows still queued and closes the database, all within the
// shutdown grace whatever the database does.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "server/hiscore_service.h"
#include "server/hiscore_store.h"
#include "server/http_routes.h"
#include "server/http_server.h"
#include "server/request_log.h"
#include "server/server_options.h"

namespace {

constexpr int kUsageError = 2;

int Fail(const std::string& message) {
  std::fprintf(stderr, "zorvik-hiscore: %s\n", message.c_str());
  return kUsageError;
}

constexpr int kWaitStepSeconds = 2;
// What is left of the shutdown grace once the loops have ended, for the store thread's last call.
constexpr auto kStoreStopLimit = std::chrono::milliseconds(800);
// The loops look at their deadlines this often: a late answer is sent this much before its time.
constexpr auto kDeadlineResolution = std::chrono::milliseconds(250);
// The longest a read's call on the database may take before it is answered from the views as they
// are: a read makes at most two calls, and may wait for the batch before its own, so four of them
// fit both the answer deadline and the game's wait for its table (3 seconds).
constexpr auto kViewCallLimit = std::chrono::milliseconds(500);

// The store, or why there is none. An unreachable database is tried again every few seconds
// until `waitSeconds` (-1: no end) have passed; a stop signal ends the wait. `stopped` tells
// that it was a signal.
hiscore::OpenedStore OpenWaiting(const std::string& where, int waitSeconds, const sigset_t& stopSignals,
                                 bool& stopped) {
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    hiscore::OpenedStore opened = hiscore::OpenStore(where);
    const auto waited = std::chrono::steady_clock::now() - start;
    if (opened.store || !opened.unreachable ||
        (waitSeconds >= 0 && waited + std::chrono::seconds(kWaitStepSeconds) > std::chrono::seconds(waitSeconds))) {
      return opened;
    }
    std::fprintf(stderr, "zorvik-hiscore: %s; waiting for it, trying again in %d seconds\n", opened.error.c_str(),
                 kWaitStepSeconds);
    const timespec step{kWaitStepSeconds, 0};
    if (sigtimedwait(&stopSignals, nullptr, &step) > 0) {
      stopped = true;
      return opened;
    }
  }
}

std::string ShownAddress(const std::string& host, int port) {
  const bool ipv6 = host.find(':') != std::string::npos;
  return (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  const auto options = hiscore::ParseOptions(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!options) {
    std::fprintf(stderr, "zorvik-hiscore: %s\n%s", error.c_str(), hiscore::kUsage);
    return kUsageError;
  }
  if (options->help) {
    std::fputs(hiscore::kUsage, stdout);
    return 0;
  }

  // The stop signals are taken by the server's loop; every thread, the store thread included,
  // inherits the blocked mask, and a signal that comes early waits for the loop.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  // One connection for the writes, one for the reads.
  bool stopped = false;
  const hiscore::OpenedStore opened =
      OpenWaiting(options->database, options->databaseWaitSeconds, stopSignals, stopped);
  const hiscore::OpenedStore openedForViews =
      opened.store ? OpenWaiting(options->database, options->databaseWaitSeconds, stopSignals, stopped)
                   : hiscore::OpenedStore{};
  if (stopped) {
    hiscore::WriteLogLine("zorvik-hiscore stopped");
    return 0;
  }
  if (!opened.store) return Fail(opened.error);
  if (!openedForViews.store) return Fail(openedForViews.error);
  hiscore::HiscoreStore* const store = opened.store.get();
  const std::chrono::seconds writeDeadline(options->writeDeadlineSeconds);
  store->SetCallLimit(writeDeadline);
  hiscore::ServerLimits limits;
  limits.maxConnections = static_cast<std::size_t>(options->maxConnections);
  limits.connectionLifetime = std::chrono::seconds(options->connectionLifetimeSeconds);
  limits.answerDeadline = writeDeadline - kDeadlineResolution;
  limits.trustedProxies = options->trustedProxies;
  hiscore::HttpServer server(limits);
  const int port = server.Listen(options->host, options->port);
  if (port <= 0) return Fail("cannot listen on " + ShownAddress(options->host, options->port));
  openedForViews.store->SetCallLimit(std::min<std::chrono::steady_clock::duration>(
      kViewCallLimit, std::chrono::duration_cast<std::chrono::milliseconds>(limits.answerDeadline) / 4));
  hiscore::HiscoreService service(*store, *openedForViews.store, options->writesPerMinute,
                                  static_cast<std::size_t>(options->maxWaitingWrites));
  if (!service.Start()) return Fail("cannot read database " + options->database);
  hiscore::InstallRoutes(server, service);
  hiscore::WriteLogLine("zorvik-hiscore listening on " + ShownAddress(options->host, port) + ", database " +
                        options->database);

  const bool finished = server.Run(stopSignals);
  // The rows still queued are stored before the server (which answers them) goes.
  if (!service.Stop(kStoreStopLimit)) {
    // The store thread is stuck in the database (a disk that does not answer): nothing it holds
    // was acknowledged, and the process ends around it rather than waiting.
    hiscore::WriteLogLine("zorvik-hiscore stopped, abandoning a database call that did not end");
    std::fflush(nullptr);
    _exit(0);
  }
  hiscore::WriteLogLine(finished ? "zorvik-hiscore stopped"
                                 : "zorvik-hiscore stopped, abandoning connections still open");
  return 0;
}
