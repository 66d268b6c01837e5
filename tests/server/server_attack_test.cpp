// The hiscore server attacked on loopback as an outsider would: floods of header lines and
// request lines, huge and smuggled bodies, slow and silent connections beyond the caps,
// pipelining, and a second server on the same database. Each attack is bounded in bytes and
// time; the server's resident memory is read from /proc while it lasts.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string_view>
#include <thread>

#include "protocol/hiscore_wire.h"
#include "runtime/files/cipher_core.h"
#include "server/hiscore_store.h"
#include "server/hiscore_validation.h"
#include "tests/server/server_process.h"

namespace hiscore_test {
namespace {

using Clock = std::chrono::steady_clock;

// Growth allowed for one connection's attack: its bounded buffers and the allocator's slack.
constexpr long kMaxGrowthKiB = 2048;

// Every response in `raw`, in order.
std::vector<HttpReply> SplitReplies(const std::string& raw) {
  std::vector<HttpReply> replies;
  const std::regex statusLine("^HTTP/1\\.1 (\\d{3}) ");
  const std::regex length("Content-Length: (\\d+)", std::regex::icase);
  std::size_t at = 0;
  while (at < raw.size()) {
    const std::size_t headEnd = raw.find("\r\n\r\n", at);
    if (headEnd == std::string::npos) break;
    HttpReply reply;
    reply.headers = raw.substr(at, headEnd - at);
    std::smatch match;
    if (!std::regex_search(reply.headers, match, statusLine) || match.position(0) != 0) break;
    reply.status = std::stoi(match[1]);
    std::size_t bodySize = 0;
    if (std::regex_search(reply.headers, match, length)) bodySize = std::stoul(match[1]);
    reply.body = raw.substr(headEnd + 4, bodySize);
    at = headEnd + 4 + bodySize;
    replies.push_back(reply);
  }
  return replies;
}

std::size_t StoredRows(const std::string& database) {
  const hiscore::OpenedStore opened = hiscore::OpenStore(database);
  const auto& store = opened.store;
  EXPECT_TRUE(store) << opened.error;
  bool ok = false;
  return store ? store->All(ok).size() : 0;
}

std::string Get(const std::string& path, const std::string& extra = "") {
  return "GET " + path + " HTTP/1.1\r\nHost: x\r\n" + extra + "\r\n";
}

class AttackTest : public ::testing::Test {
 protected:
  std::string Database() const { return folder_.path() + "/hiscores.db"; }
  TempFolder folder_;
};

// Floods that used to be buffered whole are refused at their limit, whatever follows.
TEST_F(AttackTest, FloodsAreRefusedAtTheirLimitWithoutGrowingTheServer) {
  ServerProcess server(Database(), {"--write-limit", "0"});
  ASSERT_TRUE(server.started());
  const std::string smuggled = Get(WritePath("Smug", "5"));
  const struct {
    std::string what;
    std::string start;
    std::string filler;
    std::size_t total;
    int status;
  } floods[] = {
      {"64 MB of short header lines", "GET /healthz HTTP/1.1\r\nHost: x\r\n", "X-A: b\r\n", 64u << 20, 431},
      {"a 256 MB request line", "GET /", std::string(4096, 'a'), 256u << 20, 414},
      {"a 100 MB POST to the write path",
       "POST " + WritePath("Post", "1") + " HTTP/1.1\r\nHost: x\r\nContent-Length: 104857600\r\n\r\n", smuggled,
       100u << 20, 413},
      {"a 100 MB GET body", "GET /healthz HTTP/1.1\r\nHost: x\r\nContent-Length: 104857600\r\n\r\n", smuggled,
       100u << 20, 413},
  };
  const long before = server.ResidentKiB();
  ASSERT_GT(before, 0);
  for (const auto& flood : floods) {
    const HttpReply reply = FloodRequest(server.port(), flood.start, flood.filler, flood.total);
    EXPECT_EQ(reply.status, flood.status) << flood.what;
    EXPECT_TRUE(reply.closedByServer) << flood.what;
    EXPECT_EQ(SplitReplies(reply.raw).size(), 1u) << flood.what << ": nothing after the refusal is a request";
    EXPECT_LT(server.ResidentKiB() - before, kMaxGrowthKiB) << flood.what;
  }
  EXPECT_EQ(RawRequest(server.port(), GameRequest("/healthz")).status, 200);
  EXPECT_EQ(StoredRows(Database()), 0u);
}

// A body is read as a body and dropped (up to its limit) or the connection refused; never is it
// taken for the next request.
TEST_F(AttackTest, NoBodyIsEverParsedAsARequest) {
  ServerProcess server(Database(), {"--write-limit", "0"});
  ASSERT_TRUE(server.started());
  const std::string smuggled = Get(WritePath("Smug", "5"));
  const std::string withBody = "Content-Length: " + std::to_string(smuggled.size()) + "\r\n";
  const std::string last = Get("/healthz", "Connection: close\r\n");
  const struct {
    std::string what;
    std::string request;
    std::vector<int> statuses;
  } cases[] = {
      {"a GET with a write as its body", Get("/healthz", withBody) + smuggled + last, {200, 200}},
      {"a POST with a write as its body",
       "POST /123/oerynwrite.php HTTP/1.1\r\nHost: x\r\n" + withBody + "\r\n" + smuggled + last,
       {405, 200}},
      {"an HTTP/1.0 GET with a body",
       "GET /healthz HTTP/1.0\r\nConnection: keep-alive\r\n" + withBody + "\r\n" + smuggled + last,
       {200, 200}},
      {"a body past the limit", Get("/healthz", "Content-Length: 4097\r\n") + smuggled, {413}},
      {"chunked", Get("/healthz", "Transfer-Encoding: chunked\r\n") + "40\r\n" + smuggled, {411}},
      {"chunked and a length", Get("/healthz", "Transfer-Encoding: chunked\r\n" + withBody) + smuggled, {400}},
      {"two lengths", Get("/healthz", withBody + "Content-Length: 3\r\n") + smuggled, {400}},
      {"a length that is no number", Get("/healthz", "Content-Length: +5\r\n") + smuggled, {400}},
      {"a folded header line", Get("/healthz", "X-A: b\r\n " + withBody) + smuggled, {400}},
      {"a blank before the colon", Get("/healthz", "Content-Length : 1\r\n") + smuggled, {400}},
  };
  for (const auto& c : cases) {
    const HttpReply reply = RawRequest(server.port(), c.request, 3000);
    std::vector<int> statuses;
    for (const HttpReply& one : SplitReplies(reply.raw)) statuses.push_back(one.status);
    EXPECT_EQ(statuses, c.statuses) << c.what;
    EXPECT_TRUE(reply.closedByServer) << c.what;
  }
  EXPECT_EQ(StoredRows(Database()), 0u);
}

// Pipelined requests, writes among them, are answered in order on one connection; a read that
// follows a write sees its row.
TEST_F(AttackTest, PipelinedRequestsAreAnsweredInOrder) {
  ServerProcess server(Database(), {"--write-limit", "0"});
  ASSERT_TRUE(server.started());
  for (const int count : {2, 10, 100}) {
    SCOPED_TRACE(count);
    std::string requests;
    std::vector<std::string> expected;
    std::string lastWrite;
    for (int i = 0; i < count; ++i) {
      switch (i % 4) {
        case 0:
          requests += Get("/healthz");
          expected.push_back("200 ok\n");
          break;
        case 1:
          requests += Get("/nothing/" + std::to_string(i));
          expected.push_back("404 not found\n");
          break;
        case 2:
          lastWrite = "P" + std::to_string(count) + "x" + std::to_string(i);
          requests += Get(WritePath(lastWrite, std::to_string(i)));
          expected.push_back("200 ok\n");
          break;
        default: requests += Get("/123/oerynread.php"); expected.push_back("200 table");
      }
    }
    requests += Get("/123/oerynread.php", "Connection: close\r\n");
    const HttpReply reply = RawRequest(server.port(), requests, 5000);
    EXPECT_TRUE(reply.closedByServer);
    const std::vector<HttpReply> replies = SplitReplies(reply.raw);
    ASSERT_EQ(replies.size(), expected.size() + 1);
    for (std::size_t i = 0; i < expected.size(); ++i) {
      const bool table = replies[i].body.ends_with("eof\r\n");
      EXPECT_EQ(std::to_string(replies[i].status) + " " + (table ? "table" : replies[i].body), expected[i]) << i;
    }
    // The last write of the pipeline is in the table read after it.
    EXPECT_NE(replies.back().body.find(kvn::EncryptToHex(hiscore_wire::kOnlineKey, lastWrite)), std::string::npos)
        << lastWrite;
  }
}

// Slow and silent connections cost memory, not service; each is ended by its deadline.
TEST_F(AttackTest, SlowAndSilentConnectionsDoNotHoldOthersUp) {
  ServerProcess server(Database());
  ASSERT_TRUE(server.started());
  const long before = server.ResidentKiB();
  // 128 that send a byte a second (a request never finished) and 640 that send nothing, spread
  // over loopback addresses within the per-address cap.
  std::vector<int> slow;
  std::vector<int> silent;
  for (int i = 0; i < 128; ++i) slow.push_back(ConnectFrom(server.port(), "127.0.0.2"));
  for (int i = 0; i < 640; ++i) silent.push_back(ConnectFrom(server.port(), "127.0.0." + std::to_string(3 + i % 3)));
  for (const int sock : slow) ASSERT_GE(sock, 0);
  for (const int sock : silent) ASSERT_GE(sock, 0);

  const std::string trickle = "GET /healthz HTTP/1.1\r\nHost: x\r\nX-Slow: ";
  std::vector<std::string> fromSlow(slow.size());
  std::vector<bool> silentClosed(silent.size(), false);
  const auto start = Clock::now();
  int reads = 0;
  for (int second = 0; second < 13; ++second) {
    for (std::size_t i = 0; i < slow.size(); ++i) {
      send(slow[i], &trickle[std::min<std::size_t>(second, trickle.size() - 1)], 1, MSG_NOSIGNAL);
    }
    // Normal reads go on meanwhile; the time-out is only a hang guard.
    for (int i = 0; i < 5; ++i, ++reads) {
      EXPECT_EQ(RawRequest(server.port(), GameRequest("/123/oerynread.php"), 3000).status, 200) << second;
    }
    if (second == 2) {
      EXPECT_LT(server.ResidentKiB() - before, 16 * 1024) << "768 connections";
    }
    while (Clock::now() - start < std::chrono::seconds(second + 1)) {
      for (std::size_t i = 0; i < slow.size(); ++i) {
        char buffer[1024];
        const ssize_t n = recv(slow[i], buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) fromSlow[i].append(buffer, static_cast<std::size_t>(n));
      }
      for (std::size_t i = 0; i < silent.size(); ++i) {
        char byte;
        if (!silentClosed[i] && recv(silent[i], &byte, 1, MSG_DONTWAIT) == 0) silentClosed[i] = true;
      }
      usleep(20'000);
    }
  }
  EXPECT_EQ(reads, 65);
  // The head deadline (10 s from the first byte) answered each slow one; the idle time-out
  // closed each silent one.
  for (std::size_t i = 0; i < slow.size(); ++i) {
    EXPECT_TRUE(fromSlow[i].starts_with("HTTP/1.1 408 ")) << i << ": " << fromSlow[i];
  }
  EXPECT_EQ(std::count(silentClosed.begin(), silentClosed.end(), true), 640);
  for (const int sock : slow) close(sock);
  for (const int sock : silent) close(sock);
}

// Closes and removes the sockets of `socks` that the server closes within a moment after the
// first one: how many that were.
std::size_t CloseClosedOnes(std::vector<int>& socks) {
  std::size_t closed = 0;
  const auto start = Clock::now();
  auto until = start + std::chrono::seconds(3);  // hang guard for the first
  while (Clock::now() < until) {
    std::vector<pollfd> watch;
    for (const int sock : socks) watch.push_back({sock, POLLIN, 0});
    if (poll(watch.data(), watch.size(), 50) <= 0) continue;
    for (std::size_t i = watch.size(); i-- > 0;) {
      char byte;
      if (watch[i].revents && recv(socks[i], &byte, 1, MSG_DONTWAIT) <= 0) {
        close(socks[i]);
        socks.erase(socks.begin() + static_cast<std::ptrdiff_t>(i));
        if (closed++ == 0) until = Clock::now() + std::chrono::milliseconds(300);
      }
    }
  }
  return closed;
}

// Beyond the cap per client address a connection is closed at once (which one of those that came
// together is the server's choice); beyond the cap in all the address holding the most gives up
// its connection idle longest to the new one. Others are still served.
TEST_F(AttackTest, ConnectionsBeyondTheCapsAreRefusedOrMakeRoom) {
  ServerProcess server(Database());
  ASSERT_TRUE(server.started());
  std::vector<int> held;
  const auto fill = [&](const std::string& source, int count) {
    for (int i = 0; i < count; ++i) {
      held.push_back(ConnectFrom(server.port(), source));
      ASSERT_GE(held.back(), 0);
    }
  };
  // The one idle longest is answered before any other is made: the server takes connections made
  // together in an order of its own, so only what the client saw first can be named oldest.
  fill("127.0.0.2", 1);
  const int oldest = held.front();
  ASSERT_TRUE(SendAll(oldest, KeptAliveGet("/healthz")));
  ASSERT_TRUE(Readable(oldest, 3000));
  char answer[1024];
  const ssize_t n = recv(oldest, answer, sizeof answer, 0);
  ASSERT_TRUE(n > 0 && std::string_view(answer, static_cast<std::size_t>(n)).starts_with("HTTP/1.1 200 "));
  fill("127.0.0.2", 256);
  EXPECT_EQ(CloseClosedOnes(held), 1u) << "257 from one address";
  ASSERT_EQ(std::count(held.begin(), held.end(), oldest), 1) << "one beyond the cap is refused, not one admitted";
  EXPECT_EQ(RawRequest(server.port(), GameRequest("/healthz")).status, 200) << "another address";
  for (int a = 3; a < 19; ++a) fill("127.0.0." + std::to_string(a), 240);
  fill("127.0.0.30", 1);
  const int newest = held.back();
  EXPECT_EQ(CloseClosedOnes(held), 1u) << "4097 in all";
  ASSERT_EQ(held.size(), 4096u);
  EXPECT_EQ(std::count(held.begin(), held.end(), oldest), 0) << "the address holding the most made room";
  EXPECT_EQ(std::count(held.begin(), held.end(), newest), 1) << "the new connection is kept";
  close(held.back());
  held.pop_back();
  // The freed place is taken again once the server has seen the close.
  HttpReply reply;
  for (int tries = 0; tries < 50 && reply.status != 200; ++tries) {
    usleep(20'000);
    reply = RawRequest(server.port(), GameRequest("/healthz"), 3000);
  }
  EXPECT_EQ(reply.status, 200);
  for (const int sock : held) close(sock);
}

// Two servers on one database: each one's table and page show what the other stored.
TEST_F(AttackTest, AServerSeesWhatAnotherStoredInTheSameDatabase) {
  ServerProcess first(Database());
  ServerProcess second(Database());
  ASSERT_TRUE(first.started());
  ASSERT_TRUE(second.started());
  for (int round = 0; round < 3; ++round) {
    ServerProcess& writer = round % 2 ? second : first;
    ServerProcess& reader = round % 2 ? first : second;
    const std::string name = "Two" + std::to_string(round);
    EXPECT_EQ(RawRequest(reader.port(), GameRequest("/")).body.find(name), std::string::npos);
    ASSERT_EQ(RawRequest(writer.port(), GameRequest(WritePath(name, std::to_string(100 + round)))).status, 200);
    const std::string hex = kvn::EncryptToHex(hiscore_wire::kOnlineKey, name);
    const auto written = Clock::now();
    bool seen = false;
    while (!seen && Clock::now() - written < std::chrono::seconds(10)) {
      seen = RawRequest(reader.port(), GameRequest("/123/oerynread.php")).body.find(hex) != std::string::npos &&
             RawRequest(reader.port(), GameRequest("/")).body.find(name) != std::string::npos;
      if (!seen) usleep(50'000);
    }
    EXPECT_TRUE(seen) << name;
    std::printf("round %d: the other server showed the row after %.0f ms\n", round,
                std::chrono::duration<double, std::milli>(Clock::now() - written).count());
  }
}

}  // namespace
}  // namespace hiscore_test
