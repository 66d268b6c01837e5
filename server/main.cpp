// zorvik-hiscore: the Zorvik hiscore server. Parses the options, opens the database, serves until
// SIGINT or SIGTERM, then lets the requests under way finish and closes the database.
#include <httplib.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "server/hiscore_service.h"
#include "server/hiscore_store.h"
#include "server/http_routes.h"
#include "server/server_options.h"

namespace {

constexpr int kUsageError = 2;
constexpr auto kShutdownGrace = std::chrono::seconds(10);

int Fail(const std::string& message) {
  std::fprintf(stderr, "zorvik-hiscore: %s\n", message.c_str());
  return kUsageError;
}

// The library listens with a backlog of 5. Under a burst of new connections (the game opens one per
// request) a full queue drops handshakes, which costs the client a retransmission, a whole second.
// Calling listen again on the bound socket widens the queue.
class HiscoreHttpServer : public httplib::Server {
 public:
  void WidenBacklog() { ::listen(svr_sock_, kBacklog); }

 private:
  static constexpr int kBacklog = 1024;
};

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

  const auto store = hiscore::HiscoreStore::Open(options->databasePath, error);
  if (!store) return Fail(error);
  hiscore::HiscoreService service(*store, options->writesPerMinute);
  if (!service.Refresh()) return Fail("cannot read database " + options->databasePath);

  // The signals are taken by one thread with sigwait; every other thread, the HTTP workers
  // included, inherits the blocked mask.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  HiscoreHttpServer server;
  hiscore::InstallRoutes(server, service);
  const int port = options->port == 0 ? server.bind_to_any_port(options->host)
                                      : (server.bind_to_port(options->host, options->port) ? options->port : -1);
  if (port <= 0) return Fail("cannot listen on " + ShownAddress(options->host, options->port));
  server.WidenBacklog();
  hiscore::WriteLogLine("zorvik-hiscore listening on " + ShownAddress(options->host, port) + ", database " +
                        options->databasePath);

  std::atomic<bool> listenEnded{false};
  std::atomic<bool> signalled{false};
  std::thread stopper([&] {
    int received = 0;
    sigwait(&stopSignals, &received);
    if (listenEnded) return;
    signalled = true;
    // A signal that arrives before the accept loop has started would otherwise be lost.
    while (!server.is_running() && !listenEnded) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    server.stop();
    // The requests under way get a grace period. A client that trickles its request a byte at a
    // time would hold its worker, and so the shutdown, for as long as it likes.
    const auto deadline = std::chrono::steady_clock::now() + kShutdownGrace;
    while (!listenEnded && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (listenEnded) return;
    service.HoldWrites();
    hiscore::WriteLogLine("zorvik-hiscore stopped, abandoning connections still open");
    std::_Exit(0);
  });
  const bool served = server.listen_after_bind();
  listenEnded = true;
  if (!signalled) pthread_kill(stopper.native_handle(), SIGTERM);
  stopper.join();
  hiscore::WriteLogLine("zorvik-hiscore stopped");
  return served || signalled ? 0 : 1;
}
