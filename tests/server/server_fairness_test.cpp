// The hiscore server against several attackers at once and a database that does not answer, on
// loopback with small limits so that each attack is over in seconds: busy and idle crowds that
// fill every place, writes waiting on a write lock another process holds, a stop signal in the
// middle of that, a trusted proxy's clients, pipelining clients that never read, and heads that
// name their host twice or not at all. Many client addresses come from 127.0.0.0/8.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

#include "runtime/files/cipher_core.h"
#include "server/hiscore_store.h"
#include "server/hiscore_validation.h"
#include "tests/server/server_process.h"

namespace hiscore_test {
namespace {

using Clock = std::chrono::steady_clock;

const std::string kUnavailable = "the score could not be stored; try again later\n";

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// True when the server closed `sock` within `ms` (whatever it sent before).
bool ClosedByServer(int sock, int ms) {
  const auto until = Clock::now() + std::chrono::milliseconds(ms);
  char buffer[4096];
  while (Clock::now() < until) {
    if (!Readable(sock, 20)) continue;
    const ssize_t n = recv(sock, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n == 0 || (n < 0 && errno != EAGAIN)) return true;
  }
  return false;
}

// How many of `socks` the server closes within `ms`, watching all of them at once.
int CountClosed(const std::vector<int>& socks, int ms) {
  std::vector<bool> closed(socks.size(), false);
  const auto until = Clock::now() + std::chrono::milliseconds(ms);
  do {
    std::vector<pollfd> watch;
    for (const int sock : socks) watch.push_back({sock, POLLIN, 0});
    if (poll(watch.data(), watch.size(), 20) <= 0) continue;
    for (std::size_t i = 0; i < socks.size(); ++i) {
      char buffer[4096];
      if (!closed[i] && watch[i].revents && recv(socks[i], buffer, sizeof buffer, MSG_DONTWAIT) == 0) closed[i] = true;
    }
  } while (Clock::now() < until);
  return static_cast<int>(std::count(closed.begin(), closed.end(), true));
}

// Connections from several addresses that behave as one attack pattern, on a thread of their own
// until destroyed; a connection the server closes is opened again at once, as an attacker would.
enum class Pattern {
  Idle,        // connect and send nothing
  Busy,        // ask for /healthz every period, read the answers
  MidRequest,  // every period finish the request under way and begin the next in the same write
  SlowHead,    // send a request's first byte and nothing more
  Pipelining,  // send requests as fast as the server takes them, never read
};

class Crowd {
 public:
  Crowd(int port, const std::vector<std::string>& sources, int perSource, Pattern pattern,
        std::chrono::milliseconds period)
      : thread_([=, this] { Run(port, sources, perSource, pattern, period); }) {}
  ~Crowd() {
    stop_ = true;
    thread_.join();
  }
  int open() const { return open_; }
  int reopened() const { return reopened_; }
  int answered() const { return answered_; }

 private:
  void Run(int port, const std::vector<std::string>& sources, int perSource, Pattern pattern,
           std::chrono::milliseconds period) {
    struct Member {
      std::string source;
      int sock = -1;
      std::size_t sent = 0;  // of `stream`, for the pipelining pattern
    };
    const std::string request = KeptAliveGet("/healthz");
    std::string stream;
    while (stream.size() < 16 * 1024) stream += request;
    const auto open = [&](Member& member) {
      member.sock = ConnectFrom(port, member.source);
      member.sent = 0;
      if (member.sock < 0) return;
      fcntl(member.sock, F_SETFL, O_NONBLOCK);
      const std::string_view first = pattern == Pattern::MidRequest || pattern == Pattern::SlowHead
                                         ? std::string_view(request).substr(0, 1)
                                         : std::string_view();
      if (send(member.sock, first.data(), first.size(), MSG_NOSIGNAL) < 0) {
        close(member.sock);
        member.sock = -1;
      }
    };
    std::vector<Member> crowd;
    for (const std::string& source : sources) {
      for (int i = 0; i < perSource; ++i) {
        crowd.push_back({source});
        open(crowd.back());
      }
    }
    // The rest of the request under way and the first byte of the next one.
    const std::string midRequest = request.substr(1) + request.substr(0, 1);
    char buffer[4096];
    auto turn = Clock::now() - period;
    while (!stop_) {
      const bool due = Clock::now() - turn >= period;
      if (due) turn = Clock::now();
      int held = 0;
      for (Member& member : crowd) {
        if (member.sock < 0) {
          open(member);
          ++reopened_;
        }
        if (member.sock < 0) continue;
        pollfd watch{member.sock, POLLIN | POLLRDHUP, 0};
        poll(&watch, 1, 0);
        bool gone = watch.revents & (POLLRDHUP | POLLHUP | POLLERR);
        if (!gone && pattern != Pattern::Pipelining && (watch.revents & POLLIN)) {
          const ssize_t n = recv(member.sock, buffer, sizeof buffer, MSG_DONTWAIT);
          answered_ += n > 0 && std::count(buffer, buffer + n, '\n') > 0;
          gone = n == 0;
        }
        if (!gone && due && (pattern == Pattern::Busy || pattern == Pattern::MidRequest)) {
          const std::string& bytes = pattern == Pattern::Busy ? request : midRequest;
          gone = send(member.sock, bytes.data(), bytes.size(), MSG_NOSIGNAL) < 0 && errno != EAGAIN;
        }
        if (!gone && pattern == Pattern::Pipelining) {
          const std::size_t at = member.sent % stream.size();
          const ssize_t n = send(member.sock, stream.data() + at, stream.size() - at, MSG_NOSIGNAL);
          if (n > 0) member.sent += static_cast<std::size_t>(n);
          gone = n < 0 && errno != EAGAIN;
        }
        if (gone) {
          close(member.sock);
          member.sock = -1;
        }
        held += member.sock >= 0;
      }
      open_ = held;
      usleep(10'000);
    }
    for (const Member& member : crowd) {
      if (member.sock >= 0) close(member.sock);
    }
  }

  std::atomic<bool> stop_{false};
  std::atomic<int> open_{0};
  std::atomic<int> reopened_{0};
  std::atomic<int> answered_{0};
  std::thread thread_;
};

class FairnessTest : public ::testing::Test {
 protected:
  std::string Database() const { return folder_.path() + "/hiscores.db"; }
  TempFolder folder_;
};

// Every place taken by busy kept-alive connections: a normal client still has its reads answered
// (a busy connection idle between two of its requests makes room), and a connection in the
// middle of a request is never the one closed.
TEST_F(FairnessTest, BusyKeptAliveCrowdsLeaveRoomForANormalClient) {
  ServerProcess server(Database(), {"--max-connections", "64"});
  ASSERT_TRUE(server.started());
  const int midRequest = ConnectFrom(server.port(), "127.0.0.20");
  ASSERT_GE(midRequest, 0);
  ASSERT_TRUE(SendAll(midRequest, "GET /healthz HTTP/1.1\r\nHost: x\r\n"));
  Crowd crowd(server.port(), {"127.0.0.11", "127.0.0.12", "127.0.0.13"}, 21, Pattern::Busy,
              std::chrono::milliseconds(400));
  for (int waited = 0; (crowd.open() < 63 || crowd.answered() < 63) && waited < 10'000; waited += 10) usleep(10'000);
  ASSERT_EQ(crowd.open(), 63) << "the crowd and the request under way hold all 64 places";

  int answered = 0;
  for (int i = 0; i < 30; ++i) {
    const int sock = ConnectFrom(server.port(), "127.0.0.99");
    ASSERT_GE(sock, 0);
    ASSERT_TRUE(SendAll(sock, GameRequest("/123/oerynread.php")));
    answered += ReadReply(sock, 3000).status == 200;
  }
  EXPECT_EQ(answered, 30);
  // The crowd finds at its next turn that connections of its made room, and opens them again.
  for (int waited = 0; crowd.reopened() == 0 && waited < 3000; waited += 10) usleep(10'000);
  EXPECT_GT(crowd.reopened(), 0) << "crowd connections made room";

  ASSERT_TRUE(SendAll(midRequest, "\r\n"));
  const HttpReply finished = ReadReply(midRequest, 1000);
  EXPECT_EQ(finished.status, 200) << "the request under way was kept: " << finished.raw;
}

// Every place held by a few addresses' connections in one attack pattern, each one reopened at
// once when closed: a normal client on an address of its own still has its reads answered, each
// within a second, whatever the state of the connections that make room for it.
TEST_F(FairnessTest, EveryAttackPatternLeavesRoomForANormalClient) {
  const struct {
    const char* name;
    Pattern pattern;
  } patterns[] = {
      {"idle", Pattern::Idle},
      {"busy", Pattern::Busy},
      {"mid-request", Pattern::MidRequest},
      {"slow heads", Pattern::SlowHead},
      {"pipelining", Pattern::Pipelining},
  };
  for (const auto& [name, pattern] : patterns) {
    SCOPED_TRACE(name);
    ServerProcess server(Database(), {"--max-connections", "64"});
    ASSERT_TRUE(server.started());
    Crowd crowd(server.port(), {"127.0.6.1", "127.0.6.2", "127.0.6.3", "127.0.6.4"}, 16, pattern,
                std::chrono::milliseconds(1000));
    for (int waited = 0; crowd.open() < 64 && waited < 5000; waited += 10) usleep(10'000);
    ASSERT_EQ(crowd.open(), 64);
    usleep(300'000);
    int answered = 0;
    double slowest = 0;
    for (int i = 0; i < 20; ++i) {
      const auto start = Clock::now();
      const int sock = ConnectFrom(server.port(), "127.0.0.99");
      ASSERT_GE(sock, 0);
      const bool sent = SendAll(sock, GameRequest("/123/oerynread.php"));
      const bool ok = sent && ReadReply(sock, 1000).status == 200 && SecondsSince(start) <= 1.0;
      answered += ok;
      if (ok) slowest = std::max(slowest, SecondsSince(start));
      usleep(50'000);
    }
    EXPECT_GE(answered, 19) << "reads answered within a second, of 20";
    std::printf("%s: %d of 20 reads answered, slowest %.0f ms, %d attackers reopened\n", name, answered, slowest * 1000,
                crowd.reopened());
  }
}

// Idle kept-alive connections from many addresses, one each, fill every place: each connection
// from a new address closes the one that has been idle longest, not the newer ones, and is served.
TEST_F(FairnessTest, IdleConnectionsMakeRoomLongestIdleFirst) {
  ServerProcess server(Database(), {"--max-connections", "20"});
  ASSERT_TRUE(server.started());
  // Each is answered once before the next opens: they went idle in this order.
  std::vector<int> idle;
  for (int i = 0; i < 20; ++i) {
    idle.push_back(ConnectFrom(server.port(), "127.0.1." + std::to_string(i + 1)));
    ASSERT_GE(idle.back(), 0);
    ASSERT_TRUE(SendAll(idle.back(), KeptAliveGet("/healthz")));
    ASSERT_TRUE(Readable(idle.back(), 3000)) << i;
    char buffer[1024];
    ASSERT_GT(recv(idle.back(), buffer, sizeof buffer, 0), 0) << i;
  }
  std::vector<int> normal;
  for (int i = 0; i < 5; ++i) {
    normal.push_back(ConnectFrom(server.port(), "127.0.2." + std::to_string(i + 1)));
    ASSERT_TRUE(SendAll(normal.back(), KeptAliveGet("/healthz")));
    ASSERT_TRUE(Readable(normal.back(), 3000)) << i;
    char buffer[1024];
    const ssize_t n = recv(normal.back(), buffer, sizeof buffer, 0);
    EXPECT_TRUE(n > 0 && std::string(buffer, static_cast<std::size_t>(n)).starts_with("HTTP/1.1 200 ")) << i;
  }
  std::vector<int> closedOnes;
  for (int i = 0; i < 20; ++i) {
    if (ClosedByServer(idle[i], i < 7 ? 300 : 20)) closedOnes.push_back(i);
  }
  EXPECT_EQ(closedOnes, (std::vector<int>{0, 1, 2, 3, 4}));
  for (const int sock : idle) close(sock);
  for (const int sock : normal) close(sock);
}

// A kept-alive connection lives a bounded time as well as a bounded number of requests: the first
// answer past its lifetime says "Connection: close" and the server closes it.
TEST_F(FairnessTest, KeptAliveConnectionsEndAfterTheirLifetime) {
  ServerProcess server(Database(), {"--connection-lifetime", "1"});
  ASSERT_TRUE(server.started());
  const int sock = ConnectFrom(server.port());
  ASSERT_GE(sock, 0);
  const auto start = Clock::now();
  int keptAlive = 0;
  bool closing = false;
  for (int i = 0; i < 50 && !closing; ++i) {
    ASSERT_TRUE(SendAll(sock, KeptAliveGet("/healthz")));
    ASSERT_TRUE(Readable(sock, 3000));
    char buffer[1024];
    const ssize_t n = recv(sock, buffer, sizeof buffer, 0);
    ASSERT_GT(n, 0);
    const std::string answer(buffer, static_cast<std::size_t>(n));
    ASSERT_TRUE(answer.starts_with("HTTP/1.1 200 ")) << answer;
    closing = answer.find("Connection: close\r\n") != std::string::npos;
    if (!closing) {
      ++keptAlive;
      usleep(100'000);
    }
  }
  EXPECT_TRUE(closing);
  EXPECT_GE(SecondsSince(start), 1.0) << "closed before its lifetime";
  EXPECT_GE(keptAlive, 5);
  EXPECT_TRUE(ClosedByServer(sock, 2000));
  close(sock);
}

struct TimedReply {
  HttpReply reply;
  double seconds = 0;
};

// Sends the game's write of `name` from its own connection and waits for the answer.
TimedReply TimedWrite(int port, const std::string& name, const std::string& source = "127.0.0.1") {
  TimedReply timed;
  const auto start = Clock::now();
  const int sock = ConnectFrom(port, source);
  if (sock < 0 || !SendAll(sock, GameRequest(WritePath(name, "100")))) return timed;
  timed.reply = ReadReply(sock, 15000);
  timed.seconds = SecondsSince(start);
  return timed;
}

// While another process holds the write lock, every write is answered 503 within its deadline
// and reads are answered at once; the rows answered 503 were dropped before they reached the
// database, so the game's later resend stores each once.
TEST_F(FairnessTest, WritesToALockedDatabaseAreAnswered503InTimeAndReadsGoOn) {
  ServerProcess server(Database(), {"--write-deadline", "1", "--write-limit", "0"});
  ASSERT_TRUE(server.started());
  ASSERT_EQ(RawRequest(server.port(), GameRequest(WritePath("Before", "5"))).status, 200);
  WriteLock lock(Database());
  ASSERT_TRUE(lock.held());

  std::vector<TimedReply> writes(20);
  std::vector<std::thread> writers;
  for (int i = 0; i < 20; ++i) {
    writers.emplace_back([&, i] { writes[i] = TimedWrite(server.port(), "Locked" + std::to_string(i)); });
  }
  int reads = 0;
  for (const std::string path : {"/123/oerynread.php", "/", "/api/top?n=5", "/healthz"}) {
    for (int i = 0; i < 5; ++i) reads += RawRequest(server.port(), GameRequest(path), 3000).status == 200;
  }
  EXPECT_EQ(reads, 20) << "reads never wait on the database";
  for (auto& writer : writers) writer.join();
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(writes[i].reply.status, 503) << i;
    EXPECT_EQ(writes[i].reply.body, kUnavailable) << i;
    EXPECT_GE(writes[i].seconds, 0.5) << i << ": it waited for the database";
    EXPECT_LE(writes[i].seconds, 2.0) << i << ": answered within its deadline (1 s, and a moment)";
  }
  // The lock lasts past every write's deadline and the store's own limit for its call.
  usleep(2'000'000);
  lock.Release();
  ASSERT_EQ(RawRequest(server.port(), GameRequest(WritePath("After", "5"))).status, 200);
  EXPECT_EQ(StoredNames(Database()), (std::set<std::string>{"Before", "After"}));
  ASSERT_EQ(RawRequest(server.port(), GameRequest(WritePath("Locked0", "100"))).status, 200);
  ASSERT_EQ(RawRequest(server.port(), GameRequest(WritePath("Locked0", "100"))).status, 200);
  EXPECT_EQ(StoredNames(Database()).count("Locked0"), 1u);
}

// A writer that leaves while its row waits for the database gives its place back at once, not at
// its deadline: with every place held by waiting writes, one from each address, another from one
// of those addresses does not get in, and once they leave it is served.
TEST_F(FairnessTest, AWriterThatLeavesIsReleasedAtOnce) {
  ServerProcess server(Database(), {"--write-deadline", "60", "--write-limit", "0", "--max-connections", "4"});
  ASSERT_TRUE(server.started());
  WriteLock lock(Database());
  ASSERT_TRUE(lock.held());
  std::vector<int> writers;
  for (int i = 0; i < 4; ++i) {
    writers.push_back(ConnectFrom(server.port(), "127.0.3." + std::to_string(i + 1)));
    ASSERT_TRUE(SendAll(writers.back(), GameRequest(WritePath("Gone" + std::to_string(i), "1"))));
  }
  EXPECT_FALSE(Readable(writers[0], 300)) << "the writes wait";
  const int second = ConnectFrom(server.port(), "127.0.3.1");
  ASSERT_GE(second, 0);
  SendAll(second, GameRequest("/healthz"));  // refused: the send may find the connection closed
  const HttpReply refused = ReadReply(second, 1000);
  EXPECT_EQ(refused.status, 0) << "no place beyond an equal share";
  EXPECT_TRUE(refused.closedByServer);
  for (const int sock : writers) close(sock);
  const auto left = Clock::now();
  HttpReply served;
  while (served.status != 200 && SecondsSince(left) < 5) {
    usleep(20'000);
    const int sock = ConnectFrom(server.port(), "127.0.3.1");
    served = sock >= 0 && SendAll(sock, GameRequest("/healthz")) ? ReadReply(sock, 1000) : HttpReply();
  }
  EXPECT_EQ(served.status, 200);
  std::printf("served %.2f s after the writers left\n", SecondsSince(left));
}

// The number of writes waiting for the database is bounded: one more is answered 503 at once,
// while those waiting are stored once the lock goes.
TEST_F(FairnessTest, WaitingWritesAreBounded) {
  ServerProcess server(Database(), {"--write-deadline", "60", "--write-limit", "0", "--max-waiting-writes", "2"});
  ASSERT_TRUE(server.started());
  WriteLock lock(Database());
  ASSERT_TRUE(lock.held());
  std::vector<int> waiting;
  for (int i = 0; i < 2; ++i) {
    waiting.push_back(ConnectFrom(server.port()));
    ASSERT_TRUE(SendAll(waiting.back(), GameRequest(WritePath("Wait" + std::to_string(i), "1"))));
  }
  EXPECT_FALSE(Readable(waiting[1], 300)) << "two writes wait";
  const TimedReply third = TimedWrite(server.port(), "Third");
  EXPECT_EQ(third.reply.status, 503);
  EXPECT_EQ(third.reply.body, kUnavailable);
  EXPECT_FALSE(Readable(waiting[0], 0)) << "the third was answered before the two waiting ones";
  lock.Release();
  for (const int sock : waiting) EXPECT_EQ(ReadReply(sock, 15000).status, 200);
  EXPECT_EQ(StoredNames(Database()), (std::set<std::string>{"Wait0", "Wait1"}));
}

// SIGTERM while a write waits on a database that does not answer: the writer is answered 503 and
// the process ends within the grace of 5 seconds; what was acknowledged before is stored.
TEST_F(FairnessTest, StopSignalWithALockedDatabaseEndsWithinTheGrace) {
  ServerProcess server(Database(), {"--write-deadline", "60", "--write-limit", "0"});
  ASSERT_TRUE(server.started());
  for (const char* name : {"Acked1", "Acked2", "Acked3"}) {
    ASSERT_EQ(RawRequest(server.port(), GameRequest(WritePath(name, "7"))).status, 200);
  }
  WriteLock lock(Database());
  ASSERT_TRUE(lock.held());
  const int writer = ConnectFrom(server.port());
  ASSERT_TRUE(SendAll(writer, GameRequest(WritePath("Waiting", "7"))));
  EXPECT_FALSE(Readable(writer, 300));
  const auto signalled = Clock::now();
  EXPECT_EQ(server.Stop(SIGTERM), 0);
  const double seconds = SecondsSince(signalled);
  std::printf("ended %.2f s after SIGTERM\n", seconds);
  EXPECT_LT(seconds, 5.0);
  const HttpReply answer = ReadReply(writer, 1000);
  EXPECT_EQ(answer.status, 503);
  EXPECT_EQ(answer.body, kUnavailable);
  lock.Release();
  const std::set<std::string> stored = StoredNames(Database());
  for (const char* name : {"Acked1", "Acked2", "Acked3"}) EXPECT_EQ(stored.count(name), 1u) << name;
}

// Behind a trusted proxy the client is the one its X-Forwarded-For names: the write limit counts
// each client apart, the log names it, and the proxy may hold every place, so that 300 writes
// through it while the database is locked are all answered. Anyone else is who they are,
// whatever they send.
TEST_F(FairnessTest, ATrustedProxysClientsAreCountedApart) {
  ServerProcess server(Database(), {"--trusted-proxy", "127.0.0.1", "--write-limit", "2", "--write-deadline", "1",
                                    "--max-connections", "600"});
  ASSERT_TRUE(server.started());
  const auto writeVia = [&](const std::string& source, const std::string& forwarded, const std::string& name) {
    const int sock = ConnectFrom(server.port(), source);
    const std::string request =
        "GET " + WritePath(name, "3") + " HTTP/1.0\r\nHost: x\r\nX-Forwarded-For: " + forwarded + "\r\n\r\n";
    return sock >= 0 && SendAll(sock, request) ? ReadReply(sock, 5000).status : 0;
  };
  const struct {
    std::string source;
    std::string forwarded;
    int status;
  } cases[] = {
      {"127.0.0.1", "203.0.113.5", 200},
      {"127.0.0.1", "198.51.100.9, 203.0.113.5", 200},
      {"127.0.0.1", "203.0.113.5", 429},
      {"127.0.0.1", "203.0.113.6", 200},
      {"127.0.0.1", "203.0.113.5, 127.0.0.1", 429},
      {"127.0.0.2", "203.0.113.7", 200},
      {"127.0.0.2", "203.0.113.8", 200},
      {"127.0.0.2", "203.0.113.9", 429},
  };
  int n = 0;
  for (const auto& c : cases) {
    EXPECT_EQ(writeVia(c.source, c.forwarded, "P" + std::to_string(n++)), c.status) << c.source << " " << c.forwarded;
  }
  // The log is written after the answers: its lines are awaited.
  int proxied = 0;
  int direct = 0;
  for (int waited = 0; waited < 3000 && (proxied < 4 || direct < 3); waited += 20) {
    usleep(20'000);
    proxied = direct = 0;
    for (const std::string& line : server.OutputLines()) {
      proxied += line.find(" 203.0.113.5 GET /123/oerynwrite.php ") != std::string::npos;
      direct += line.find(" 127.0.0.2 GET /123/oerynwrite.php ") != std::string::npos;
    }
  }
  EXPECT_EQ(proxied, 4);
  EXPECT_EQ(direct, 3);

  // 300 connections from the proxy stay open; from any other address the 257th is closed.
  std::vector<int> fromProxy;
  for (int i = 0; i < 300; ++i) {
    fromProxy.push_back(ConnectFrom(server.port(), "127.0.0.1"));
    ASSERT_GE(fromProxy.back(), 0);
  }
  std::vector<int> fromOther;
  for (int i = 0; i < 257; ++i) fromOther.push_back(ConnectFrom(server.port(), "127.0.0.3"));
  EXPECT_EQ(CountClosed(fromOther, 300), 1);
  for (const int sock : fromOther) close(sock);
  EXPECT_EQ(CountClosed(fromProxy, 0), 0);

  WriteLock lock(Database());
  ASSERT_TRUE(lock.held());
  for (int i = 0; i < 300; ++i) {
    const std::string request = "GET " + WritePath("S" + std::to_string(i), "9") +
                                " HTTP/1.1\r\nHost: x\r\nX-Forwarded-For: 10.9." + std::to_string(i / 200) + "." +
                                std::to_string(i % 200 + 1) + "\r\n\r\n";
    ASSERT_TRUE(SendAll(fromProxy[i], request));
  }
  std::vector<int> statuses(300, 0);
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t) {
    readers.emplace_back([&, t] {
      for (int i = t; i < 300; i += 4) {
        if (!Readable(fromProxy[i], 5000)) continue;
        char buffer[1024];
        const ssize_t got = recv(fromProxy[i], buffer, sizeof buffer, 0);
        if (got > 12) statuses[i] = std::atoi(std::string(buffer + 9, 3).c_str());
      }
    });
  }
  for (auto& reader : readers) reader.join();
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 503), 300) << "every write through the proxy is answered";
  for (const int sock : fromProxy) close(sock);
}

// Listening on every IPv6 and IPv4 address, an IPv4 peer arrives in its IPv6 form
// (::ffff:127.0.0.1): it is still the address it is, trusted as the proxy it was named as, and
// limited and logged in its IPv4 form, as is a client its proxy names in either form.
TEST_F(FairnessTest, IPv4PeersOfAnIPv6ListenerAreTheirIPv4Selves) {
  ServerProcess server(Database(), {"--listen", "[::]:0", "--trusted-proxy", "127.0.0.1", "--write-limit", "1"});
  ASSERT_TRUE(server.started());
  const auto write = [&](const std::string& source, const std::string& forwarded, const std::string& name) {
    const int sock = ConnectFrom(server.port(), source);
    const std::string header = forwarded.empty() ? "" : "X-Forwarded-For: " + forwarded + "\r\n";
    const std::string request = "GET " + WritePath(name, "3") + " HTTP/1.0\r\nHost: x\r\n" + header + "\r\n";
    return sock >= 0 && SendAll(sock, request) ? ReadReply(sock, 5000).status : 0;
  };
  const struct {
    std::string source;
    std::string forwarded;
    int status;
  } cases[] = {
      {"127.0.0.1", "203.0.113.5", 200}, {"127.0.0.1", "::ffff:203.0.113.5", 429},
      {"127.0.0.1", "203.0.113.6", 200}, {"127.0.0.2", "", 200},
      {"127.0.0.2", "203.0.113.7", 429},
  };
  int n = 0;
  for (const auto& c : cases) {
    EXPECT_EQ(write(c.source, c.forwarded, "M" + std::to_string(n++)), c.status) << c.source << " " << c.forwarded;
  }
  int proxied = 0;
  int direct = 0;
  int mapped = 0;
  for (int waited = 0; waited < 3000 && (proxied < 2 || direct < 2); waited += 20) {
    usleep(20'000);
    proxied = direct = mapped = 0;
    for (const std::string& line : server.OutputLines()) {
      proxied += line.find(" 203.0.113.5 GET /123/oerynwrite.php ") != std::string::npos;
      direct += line.find(" 127.0.0.2 GET /123/oerynwrite.php ") != std::string::npos;
      mapped += line.find("::ffff:") != std::string::npos;
    }
  }
  EXPECT_EQ(proxied, 2);
  EXPECT_EQ(direct, 2);
  EXPECT_EQ(mapped, 0);
}

// Clients that send requests without end and never read their answers: the server stops reading
// each one once its unsent answers pass a small bound, so it holds little per connection; with
// every place taken by them a normal client is still served; and every request is answered in
// order once its client reads.
TEST_F(FairnessTest, PipeliningClientsThatNeverReadCostLittleMemory) {
  ServerProcess server(Database(), {"--write-limit", "0", "--max-connections", "300"});
  ASSERT_TRUE(server.started());
  for (int i = 0; i < 10; ++i) {
    ASSERT_EQ(RawRequest(server.port(), GameRequest(WritePath("Row" + std::to_string(i), std::to_string(i)))).status,
              200);
  }
  const std::string request = KeptAliveGet("/123/oerynread.php");
  const long before = server.ResidentKiB();
  constexpr int kConnections = 300;
  std::vector<int> socks;
  std::vector<std::size_t> sent(kConnections, 0);
  for (int i = 0; i < kConnections; ++i) {
    socks.push_back(ConnectFrom(server.port(), "127.0.4." + std::to_string(i % 200 + 1)));
    ASSERT_GE(socks.back(), 0);
    fcntl(socks.back(), F_SETFL, O_NONBLOCK);
    // A small window: the server's socket buffer is full after a few answers, and what it holds
    // beyond that is its own memory.
    const int window = 4096;
    setsockopt(socks.back(), SOL_SOCKET, SO_RCVBUF, &window, sizeof window);
  }
  // Each sends 128 KB of requests, or what its socket takes of them (the server stops reading
  // a connection once its unsent answers pass the bound; the kernel's buffers then fill).
  std::string burst;
  while (burst.size() < 128 * 1024) burst += request;
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < kConnections; ++i) {
      // A stream of whole requests: each send goes on where the last one stopped.
      const std::size_t at = sent[i] % burst.size();
      const ssize_t n = send(socks[i], burst.data() + at, burst.size() - at, MSG_NOSIGNAL);
      if (n > 0) sent[i] += static_cast<std::size_t>(n);
    }
  }
  // Each stream ends with a whole request where the server still reads it: a connection left in
  // the middle of a request is one the server may not close to make room.
  for (int i = 0; i < kConnections; ++i) {
    const std::size_t rest = (request.size() - sent[i] % request.size()) % request.size();
    if (rest == 0) continue;
    pollfd watch{socks[i], POLLOUT, 0};
    if (poll(&watch, 1, 100) > 0) {
      const ssize_t n = send(socks[i], request.data() + request.size() - rest, rest, MSG_NOSIGNAL);
      if (n > 0) sent[i] += static_cast<std::size_t>(n);
    }
  }
  // The server has taken what it will once its memory stops changing.
  long previous = 0;
  for (int waited = 0; waited < 3000 && server.ResidentKiB() != previous; waited += 100) {
    previous = server.ResidentKiB();
    usleep(100'000);
  }
  const long during = server.ResidentKiB();
  std::printf("%d pipelining connections: %ld KiB over the %ld KiB before, %.1f KiB each\n", kConnections,
              during - before, before, static_cast<double>(during - before) / kConnections);
#if defined(KVN_SANITIZE)
  // AddressSanitizer keeps freed memory in quarantine: the figure says nothing of the server here.
#else
  EXPECT_LT(during - before, kConnections * 8L) << "at most 8 KiB a connection";
#endif
  // While the server still works through what the pipeliners sent (seconds, on a loaded machine),
  // each of their places may hold a request under way, and none of those is closed to make room: a
  // normal client refused then comes back, and is served once they wait idle.
  HttpReply normal;
  int attempts = 0;
  const auto giveUp = Clock::now() + std::chrono::seconds(30);
  do {
    if (attempts++ > 0) usleep(200'000);
    normal = RawRequest(server.port(), GameRequest("/healthz"), 10000);
  } while (normal.status != 200 && Clock::now() < giveUp);
  EXPECT_EQ(normal.status, 200) << "a normal client among them, after " << attempts << " attempts";
  std::printf("a normal client among them served at attempt %d\n", attempts);

  for (const int sock : socks) close(sock);

  // A client that sends faster than it reads has every request answered, in order, a table each.
  std::string requests;
  for (int i = 0; i < 900; ++i) requests += request;  // within the 1000 a connection serves
  const HttpReply reply = FloodRequest(server.port(), requests, request, requests.size(), 2000);
  std::size_t answers = 0;
  for (std::size_t at = 0; (at = reply.raw.find("eof\r\n", at)) != std::string::npos; at += 5) ++answers;
  EXPECT_EQ(answers, 900u) << "closed by the server: " << reply.closedByServer << ", first answer "
                           << reply.raw.substr(0, 200);
}

// HTTP/1.1 heads name their host once; the absolute form of a target reaches our paths; the game's
// HTTP/1.0 keeps its bytes (ServerTest.TheGameGetsTheSameBytesAsEver).
TEST_F(FairnessTest, HeadsNameTheirHostOnceAndMayUseTheAbsoluteForm) {
  ServerProcess server(Database());
  ASSERT_TRUE(server.started());
  const struct {
    std::string request;
    int status;
    std::string bodyStart;
  } cases[] = {
      {"GET /healthz HTTP/1.1\r\nConnection: close\r\n\r\n", 400, "bad request"},
      {"GET /healthz HTTP/1.1\r\nHost: a\r\nHost: a\r\nConnection: close\r\n\r\n", 400, "bad request"},
      {"GET /healthz HTTP/1.0\r\nHost: a\r\nHOST: b\r\n\r\n", 400, "bad request"},
      {"GET /healthz HTTP/1.0\r\n\r\n", 200, "ok"},
      {"GET http://x/healthz HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 200, "ok"},
      {"GET http://scores.example:8080/123/oerynread.php HTTP/1.0\r\nHost: x\r\n\r\n", 200, "eof"},
      {"GET http://x/nothing HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 404, "not found"},
  };
  for (const auto& c : cases) {
    const HttpReply reply = RawRequest(server.port(), c.request, 3000);
    EXPECT_EQ(reply.status, c.status) << c.request;
    EXPECT_TRUE(reply.body.starts_with(c.bodyStart)) << c.request << reply.body;
    EXPECT_TRUE(reply.closedByServer) << c.request;
  }
}

}  // namespace
}  // namespace hiscore_test
