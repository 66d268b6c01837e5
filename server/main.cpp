// zorvik-hiscore: the Zorvik hiscore server. Parses the options, opens the database, serves until
// SIGINT or SIGTERM, then finishes the requests under way, stores the rows still queued and closes
// the database.
#include <pthread.h>
#include <signal.h>

#include <cstdio>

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

  const auto store = hiscore::HiscoreStore::Open(options->databasePath, error);
  if (!store) return Fail(error);
  hiscore::HttpServer server;
  const int port = server.Listen(options->host, options->port);
  if (port <= 0) return Fail("cannot listen on " + ShownAddress(options->host, options->port));
  hiscore::HiscoreService service(*store, options->writesPerMinute);
  if (!service.Start()) return Fail("cannot read database " + options->databasePath);
  hiscore::InstallRoutes(server, service);
  hiscore::WriteLogLine("zorvik-hiscore listening on " + ShownAddress(options->host, port) + ", database " +
                        options->databasePath);

  const bool finished = server.Run(stopSignals);
  // The rows still queued are stored before the server (which answers them) goes.
  service.Stop();
  hiscore::WriteLogLine(finished ? "zorvik-hiscore stopped" : "zorvik-hiscore stopped, abandoning connections still open");
  return 0;
}
