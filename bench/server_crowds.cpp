// Attack side of the hiscore server's benchmark for many attackers at once, for any HTTP server on
// loopback (bench/server_load.sh runs it against zorvik-hiscore and nginx):
//   crowd PORT PIDS ADDRESSES PER-ADDRESS SECONDS PATH PATTERN
//       ADDRESSES x PER-ADDRESS kept-alive connections (from 127.0.3.x) attack in PATTERN, each
//       reopened at once when the server closes it: idle (send nothing), busy (ask for PATH every
//       4 s and read the answers), midrequest (every 8 s finish the request under way and send the
//       first byte of the next in the same write), slowheads (send a request's first byte, then a
//       byte every 5 s, never finishing) or pipeline (send requests for PATH as fast as the server
//       takes them, never read). Meanwhile a normal client reads the table 100 times on fresh
//       connections from 127.0.0.1, waiting up to 10 s for each. Prints "answered-of-100
//       within-1-s p50-ms p99-ms max-ms reopened peak-KiB".
//   pipeline PORT PIDS CONNECTIONS PATH
//       CONNECTIONS connections (from 127.0.4.x) send pipelined requests for PATH and never read.
//       Prints "idle-KiB peak-KiB per-connection-KiB after-close-KiB": idle is with the
//       connections open but silent.
//   writes PORT COUNT SOURCE PATH-FILE
//       COUNT connections from SOURCE ("spread": 100 from each of 127.0.5.x) send one write each (the first COUNT lines
//       of PATH-FILE, as the game sends them over a proxy: HTTP/1.0) at once. Prints "200s 503s 502s others unanswered
//       max-seconds".
// PIDS: the server's processes, comma-separated; memory is the sum of their VmRSS.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/load_clients.h"

namespace {

using Clock = std::chrono::steady_clock;

int Connect(int port, const std::string& source, bool nonBlocking) {
  in_addr address{};
  if (inet_pton(AF_INET, source.c_str(), &address) != 1) return -1;
  return ConnectFrom(port, ntohl(address.s_addr), nonBlocking);
}

double At(std::vector<double> values, double q) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<std::size_t>(q * values.size()))];
}

int Crowd(int port, const std::vector<int>& pids, int addresses, int perAddress, int seconds, const std::string& path,
          const std::string& pattern) {
  struct Member {
    std::string source;
    int fd = -1;
    Clock::time_point next;
    std::size_t sent = 0;
  };
  std::vector<Member> crowd;
  const auto start = Clock::now();
  const bool busy = pattern == "busy", midRequest = pattern == "midrequest", slowHeads = pattern == "slowheads",
             pipeline = pattern == "pipeline";
  const auto period = std::chrono::seconds(midRequest ? 8 : slowHeads ? 5 : 4);
  for (int a = 0; a < addresses; ++a) {
    for (int i = 0; i < perAddress; ++i) {
      // Their requests spread evenly over the period.
      const auto offset = period * static_cast<long>(crowd.size()) / (addresses * perAddress);
      crowd.push_back({"127.0.3." + std::to_string(a + 1), -1, start + offset});
    }
  }
  const std::string request = "GET " + path + " HTTP/1.1\r\nHost: x\r\n\r\n";
  // What each pattern sends when due: the whole request, the rest of one and the next one's first
  // byte, or one more byte of a head that never ends.
  const std::string finishAndBegin = request.substr(1) + request.substr(0, 1);
  std::string stream;
  while (stream.size() < 64 * 1024) stream += request;
  std::atomic<bool> done{false};
  std::atomic<int> reopened{0};
  long peak = ResidentKiB(pids);
  std::thread attackers([&] {
    char buffer[4096];
    while (!done) {
      const auto now = Clock::now();
      for (Member& m : crowd) {
        if (m.fd < 0) {
          m.fd = Connect(port, m.source, true);
          m.sent = 0;
          if (Clock::now() - start > std::chrono::seconds(1)) ++reopened;
          // A reopened connection of the mid-request patterns begins its request at once.
          if (m.fd >= 0 && (midRequest || slowHeads)) {
            send(m.fd, request.data(), 1, MSG_NOSIGNAL);
            m.next = now + period;
          }
        }
        if (m.fd < 0) continue;
        bool gone = false;
        if (pipeline) {
          const std::size_t at = m.sent % stream.size();
          const ssize_t n = send(m.fd, stream.data() + at, stream.size() - at, MSG_NOSIGNAL);
          if (n > 0) m.sent += static_cast<std::size_t>(n);
          gone = n < 0 && errno != EAGAIN && errno != ENOTCONN;
          pollfd watch{m.fd, POLLRDHUP, 0};
          gone = gone || (poll(&watch, 1, 0) > 0 && (watch.revents & (POLLRDHUP | POLLHUP | POLLERR)));
        } else {
          if ((busy || midRequest || slowHeads) && now >= m.next) {
            const std::string_view bytes = busy         ? std::string_view(request)
                                           : midRequest ? std::string_view(finishAndBegin)
                                                        : std::string_view("X");
            gone = send(m.fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) < 0 && errno != EAGAIN && errno != ENOTCONN;
            m.next = now + period;
          }
          const ssize_t n = recv(m.fd, buffer, sizeof buffer, MSG_DONTWAIT);
          gone = gone || n == 0 || (n < 0 && errno != EAGAIN && errno != ENOTCONN);
        }
        if (gone) {
          close(m.fd);
          m.fd = -1;
        }
      }
      usleep(20'000);
    }
    for (const Member& m : crowd) close(m.fd);
  });
  // The crowd holds its places before the normal client comes.
  usleep(static_cast<useconds_t>(std::min(seconds, 5)) * 1'000'000);
  std::vector<double> latencies;
  const auto reads = Clock::now();
  for (int i = 0; i < 100; ++i) {
    const double ms = TimedTableRead(port, 10);
    if (ms >= 0) latencies.push_back(ms);
    peak = std::max(peak, ResidentKiB(pids));
    while (Clock::now() - reads < std::chrono::milliseconds(50 * (i + 1))) usleep(5'000);
  }
  done = true;
  attackers.join();
  const auto withinSecond = std::count_if(latencies.begin(), latencies.end(), [](double ms) { return ms <= 1000; });
  std::printf("%zu %ld %.2f %.2f %.2f %d %ld\n", latencies.size(), static_cast<long>(withinSecond), At(latencies, 0.5),
              At(latencies, 0.99), At(latencies, 1.0), reopened.load(), peak);
  return 0;
}

int Pipeline(int port, const std::vector<int>& pids, int count, const std::string& path) {
  std::vector<int> socks;
  for (int i = 0; i < count; ++i) socks.push_back(Connect(port, "127.0.4." + std::to_string(i / 250 + 1), true));
  usleep(500'000);
  const long idle = ResidentKiB(pids);
  const std::string request = "GET " + path + " HTTP/1.1\r\nHost: x\r\n\r\n";
  std::string burst;
  while (burst.size() < 64 * 1024) burst += request;
  std::vector<std::size_t> sent(socks.size(), 0);
  long peak = idle;
  for (int pass = 0; pass < 4; ++pass) {
    for (std::size_t i = 0; i < socks.size(); ++i) {
      if (socks[i] < 0) continue;
      const std::size_t at = sent[i] % request.size();
      const ssize_t n = send(socks[i], burst.data() + at, burst.size() - at, MSG_NOSIGNAL);
      if (n > 0) sent[i] += static_cast<std::size_t>(n);
    }
    usleep(500'000);
    peak = std::max(peak, ResidentKiB(pids));
  }
  for (const int sock : socks) close(sock);
  usleep(1'000'000);
  const long after = ResidentKiB(pids);
  std::printf("%ld %ld %.1f %ld\n", idle, peak, static_cast<double>(peak - idle) / count, after);
  return 0;
}

int Writes(int port, int count, const std::string& source, const std::string& pathFile) {
  std::ifstream paths(pathFile);
  struct Writer {
    int fd = -1;
    std::string received;
    bool done = false;
    double seconds = 0;
  };
  std::vector<Writer> writers(static_cast<std::size_t>(count));
  const auto start = Clock::now();
  for (Writer& w : writers) {
    std::string path;
    std::getline(paths, path);
    const std::size_t index = static_cast<std::size_t>(&w - writers.data());
    w.fd = Connect(port, source == "spread" ? "127.0.5." + std::to_string(index / 100 + 1) : source, false);
    const std::string request = "GET " + path + " HTTP/1.0\r\nHost:127.0.0.1\r\nUser-Agent: Kelvane\r\n\r\n";
    if (w.fd < 0 || send(w.fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
      w.done = true;
    }
  }
  int open = count;
  while (open > 0 && Clock::now() - start < std::chrono::seconds(60)) {
    std::vector<pollfd> watch;
    std::vector<Writer*> who;
    for (Writer& w : writers) {
      if (w.done) continue;
      watch.push_back({w.fd, POLLIN, 0});
      who.push_back(&w);
    }
    open = static_cast<int>(watch.size());
    if (open == 0 || poll(watch.data(), watch.size(), 1000) <= 0) continue;
    for (std::size_t i = 0; i < watch.size(); ++i) {
      if (!watch[i].revents) continue;
      char buffer[4096];
      const ssize_t n = recv(who[i]->fd, buffer, sizeof buffer, 0);
      if (n > 0) {
        who[i]->received.append(buffer, static_cast<std::size_t>(n));
      } else {
        who[i]->done = true;
        who[i]->seconds = std::chrono::duration<double>(Clock::now() - start).count();
      }
    }
  }
  int ok = 0, unavailable = 0, badGateway = 0, others = 0, unanswered = 0;
  double slowest = 0;
  for (Writer& w : writers) {
    close(w.fd);
    const std::string status = w.received.size() >= 12 ? w.received.substr(9, 3) : "";
    ok += status == "200";
    unavailable += status == "503";
    badGateway += status == "502";
    others += !status.empty() && status != "200" && status != "503" && status != "502";
    unanswered += status.empty();
    slowest = std::max(slowest, w.seconds);
  }
  std::printf("%d %d %d %d %d %.2f\n", ok, unavailable, badGateway, others, unanswered, slowest);
  return 0;
}

std::vector<int> ParsePids(const char* text) {
  std::vector<int> pids;
  for (const char* p = text; *p;) {
    pids.push_back(std::atoi(p));
    while (*p && *p != ',') ++p;
    if (*p == ',') ++p;
  }
  return pids;
}

}  // namespace

int main(int argc, char** argv) {
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = files.rlim_max;
  setrlimit(RLIMIT_NOFILE, &files);
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "crowd" && argc == 9) {
    return Crowd(std::atoi(argv[2]), ParsePids(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]),
                 argv[7], argv[8]);
  }
  if (mode == "pipeline" && argc == 6)
    return Pipeline(std::atoi(argv[2]), ParsePids(argv[3]), std::atoi(argv[4]), argv[5]);
  if (mode == "writes" && argc == 6) return Writes(std::atoi(argv[2]), std::atoi(argv[3]), argv[4], argv[5]);
  std::fprintf(stderr,
               "usage: %s crowd PORT PIDS ADDRESSES PER-ADDRESS SECONDS PATH idle|busy|midrequest|slowheads|pipeline |"
               " pipeline PORT PIDS CONNECTIONS PATH |"
               " writes PORT COUNT SOURCE PATH-FILE\n",
               argv[0]);
  return 2;
}
