// The socket slot table on the loopback interface: TCP and UDP round trips, the full table, numbers
// outside the table, connect failures and time-outs, name lookups that get no answer, the start-up
// count, and the address and error texts.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#endif

#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <string>
#include <thread>

#include "runtime/net/http.h"
#include "runtime/net/network.h"
#include "runtime/net/sockets.h"
#include "tests/net/loopback_servers.h"

namespace kvn {
namespace {

constexpr double kLoopback = 2130706433;  // 127.0.0.1

// The system's own error numbers that the cases expect.
int32_t SystemError(platform::SocketErrorKind kind) { return platform::SocketErrorNumber(kind); }
#ifdef _WIN32
constexpr int32_t kRefused = 10061;  // Winsock's "connection refused"
#else
constexpr int32_t kRefused = ECONNREFUSED;
#endif

class SocketTest : public ::testing::Test {
 protected:
  void TearDown() override { ReleaseSocketLibrary(); }
};

std::string Text(const RtString& text) { return std::string(text.data, text.length); }

// ReceiveOnSocket once data has had time to arrive.
int32_t ReceiveWhenReady(int32_t slot, RtString& text, double maxSize) {
  platform::WaitOnSocket(SocketSlots()[slot].handle, platform::SocketWait::kReadable, 2000);
  return ReceiveOnSocket(slot, text, maxSize);
}

int32_t AcceptWhenReady(int32_t listening, double& peer) {
  platform::WaitOnSocket(SocketSlots()[listening].handle, platform::SocketWait::kReadable, 2000);
  return AcceptTcp(listening, peer);
}

TEST(IpToTextTest, DottedTextHighestByteFirst) {
  const struct {
    double address;
    const char* text;
  } cases[] = {
      {kLoopback, "127.0.0.1"},      {0, "0.0.0.0"},
      {16909060, "1.2.3.4"},         {4294967295.0, "255.255.255.255"},
      {-1, "255.255.255.255"},  // the same 32 bits as a signed number
      {3232235777.0, "192.168.1.1"}, {-1062731519, "192.168.1.1"},
      {std::nan(""), "0.0.0.0"},     {1e20, "0.0.0.0"},
  };
  for (const auto& c : cases) EXPECT_EQ(Text(IpToText(c.address)), c.text) << c.address;
}

TEST(ResolveTest, NamesAndThisMachine) {
  EXPECT_EQ(ResolveHost("127.0.0.1"), kLoopback);
  EXPECT_EQ(ResolveHost("localhost"), kLoopback);
  // The empty label makes the resolver refuse the name without asking a name server, so the answer
  // does not hang on the network this runs on.
  EXPECT_EQ(ResolveHost("no-such-host..invalid"), -1);
  EXPECT_EQ(Text(SocketErrorText()), "11001 Host not found");

  // An empty name is this machine: its first address other than 127.0.0.1, else 127.0.0.1.
  const std::string list = Text(LocalIpList());
  const std::string first = list.substr(0, list.find('|'));
  EXPECT_EQ(Text(IpToText(ResolveHost(""))), list.empty() ? "127.0.0.1" : first);
  size_t start = 0;
  while (!list.empty() && start <= list.size()) {
    const size_t end = std::min(list.find('|', start), list.size());
    const std::string item = list.substr(start, end - start);
    uint32_t parsed = 0;
    EXPECT_TRUE(platform::ParseIpv4(item.c_str(), &parsed)) << list;
    EXPECT_NE(item, "127.0.0.1");
    start = end + 1;
  }
}

// A resolver that answers (10.0.0.1) only once the test lets it, as one that never answers would not.
class HeldResolver {
 public:
  static HostLookupResult Lookup(const std::string&) {
    std::unique_lock<std::mutex> lock(mutex_);
    released_.wait(lock, [] { return open_; });
    return {0x0A000001, 0};
  }
  static void Hold() { Set(false); }
  static void Release() { Set(true); }

 private:
  static void Set(bool open) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      open_ = open;
    }
    released_.notify_all();
  }
  static inline std::mutex mutex_;
  static inline std::condition_variable released_;
  static inline bool open_ = true;
};

TEST(ResolveTest, ALookupWithoutAnswerEndsAtTheTimeOut) {
  using Clock = std::chrono::steady_clock;
  HeldResolver::Hold();
  SetHostLookup(HeldResolver::Lookup);
  // The connect's time-out covers the lookup; so does an HTTP exchange's.
  Clock::time_point start = Clock::now();
  EXPECT_EQ(ConnectTcp("silent.example", 80, 300), -1);
  EXPECT_EQ(SocketLastError(), kSocketErrorTimedOut);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(290));
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));  // hang guard only
  start = Clock::now();
  EXPECT_EQ(Text(HttpGetText("silent.example", "/", 80, 100, 300)), "");
  EXPECT_EQ(SocketLastError(), kSocketErrorTimedOut);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));

  // Lookups still out are capped: once eight are waiting the next fails at once; a numeric address
  // needs no lookup at all.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(ConnectTcp("silent.example", 80, 1), -1);
  start = Clock::now();
  EXPECT_EQ(ConnectTcp("silent.example", 80, 30000), -1);
  EXPECT_EQ(SocketLastError(), kSocketErrorTimedOut);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(ResolveHost("127.0.0.1"), kLoopback);

  // Released, the abandoned lookups end and a new one gets the answer.
  HeldResolver::Release();
  double address = -1;
  for (const Clock::time_point until = Clock::now() + std::chrono::seconds(10);
       address == -1 && Clock::now() < until;) {
    address = ResolveHost("answering.example");
    if (address == -1) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(address, 167772161.0);  // 10.0.0.1
  SetHostLookup(nullptr);
  EXPECT_EQ(ResolveHost("localhost"), kLoopback);
}

TEST(SocketErrorTextTest, CodeAndMessage) {
  const struct {
    int32_t code;
    const char* text;
  } cases[] = {
#ifndef _WIN32
      {0, "0 Success"},
      {ECONNREFUSED, "111 Connection refused"},
#endif
      {kSocketErrorTableFull, "8 No free socket slot"},
      {kSocketErrorTimedOut, "10036 Operation timed out"},
      {99999, ""},
  };
  for (const auto& c : cases) {
    SetSocketLastError(c.code);
    EXPECT_EQ(Text(SocketErrorText()), c.text);
  }
  // The system's own codes take the system's own text.
  SetSocketLastError(kRefused);
  const std::string refused = Text(SocketErrorText());
  EXPECT_EQ(refused.rfind(std::to_string(kRefused) + " ", 0), 0u) << refused;
  EXPECT_GT(refused.size(), std::to_string(kRefused).size() + 1) << refused;
}

TEST(ConnectTimeoutTest, OutOfRangeBecomesThirtySeconds) {
  const struct {
    double given;
    int32_t used;
  } cases[] = {
      {0, 30000},     {-5, 30000}, {30001, 30000}, {std::nan(""), 30000},
      {1e300, 30000}, {1, 1},      {150.9, 150},   {30000, 30000},
  };
  for (const auto& c : cases) EXPECT_EQ(NormaliseConnectTimeout(c.given), c.used) << c.given;
}

// Listens on port 0, a free port of the system's choice, and reads that port back.
int32_t OnAFreePort(int32_t (*open)(double port), uint16_t* port) {
  const int32_t slot = open(0);
  if (slot >= 0) *port = test::LocalPort(SocketSlots()[slot].handle);
  return slot;
}

// A UDP slot opened on port 0, which takes a port of the system's choice at its first send: one
// datagram to a socket of the test's own gives it that port, read back into *port.
int32_t UdpOnAKnownPort(uint16_t* port) {
  const int32_t slot = OpenUdp(0);
  if (slot < 0) return slot;
  const platform::SocketHandle sink = platform::OpenSocket(true);
  if (platform::BindSocket(sink, {0x7F000001, 0})) SendUdp(slot, "first", kLoopback, test::LocalPort(sink));
  platform::CloseSocket(sink);
  *port = test::LocalPort(SocketSlots()[slot].handle);
  return slot;
}

TEST_F(SocketTest, TcpRoundTrip) {
  uint16_t port = 0;
  const int32_t listening = OnAFreePort(ListenTcp, &port);
  ASSERT_EQ(listening, 0);  // the lowest free slot
  double peer = -1;
  EXPECT_EQ(AcceptTcp(listening, peer), -1);  // nobody waiting yet
  EXPECT_EQ(SocketLastError(), SystemError(platform::SocketErrorKind::kWouldBlock));
  EXPECT_EQ(peer, -1);

  const int32_t client = ConnectTcp("127.0.0.1", port, 1000);
  ASSERT_EQ(client, 1);
  EXPECT_EQ(PeerAddress(client), kLoopback);
  EXPECT_EQ(PeerPort(client), port);
  const int32_t server = AcceptWhenReady(listening, peer);
  ASSERT_EQ(server, 2);
  EXPECT_EQ(peer, kLoopback);
  EXPECT_EQ(PeerAddress(server), kLoopback);
  EXPECT_EQ(PeerPort(server), test::LocalPort(SocketSlots()[client].handle));

  RtString text("stale");
  EXPECT_EQ(ReceiveOnSocket(server, text, 100), -2);
  EXPECT_EQ(Text(text), "");

  const std::string message("hello\0world", 11);
  EXPECT_EQ(SendOnSocket(client, RtString(message.data(), 11)), 11);
  EXPECT_EQ(ReceiveWhenReady(server, text, 100), 11);
  EXPECT_EQ(Text(text), message);

  EXPECT_EQ(CloseSocketSlot(client), 1);
  EXPECT_EQ(CloseSocketSlot(client), 0);  // already free
  EXPECT_EQ(ReceiveWhenReady(server, text, 100), 0);
  EXPECT_EQ(ListenTcp(0), 1);  // the freed slot is the lowest free one again
}

TEST_F(SocketTest, LongSendIsContinuedUntilTheReaderTakesAll) {
  uint16_t port = 0;
  const int32_t listening = OnAFreePort(ListenTcp, &port);
  const int32_t client = ConnectTcp("127.0.0.1", port, 1000);
  double peer = 0;
  const int32_t server = AcceptWhenReady(listening, peer);
  ASSERT_GE(server, 0);

  // Far more than the socket buffers hold: the send must wait for the reader instead of failing.
  const uint32_t size = 8 << 20;
  const std::string payload(size, 'k');
  size_t received = 0;
  const platform::SocketHandle reader = SocketSlots()[server].handle;
  std::thread drain([&] {
    char buffer[65536];
    while (received < size) {
      if (platform::WaitOnSocket(reader, platform::SocketWait::kReadable, 5000) <= 0) break;
      const int64_t n = platform::ReceiveOnSocket(reader, buffer, sizeof buffer, nullptr);
      if (n <= 0) break;
      received += static_cast<size_t>(n);
    }
  });
  EXPECT_EQ(SendOnSocket(client, RtString(payload.data(), size)), static_cast<int32_t>(size));
  drain.join();
  EXPECT_EQ(received, size);
}

TEST_F(SocketTest, UdpDatagramsBothWays) {
  uint16_t port = 0;
  const int32_t a = UdpOnAKnownPort(&port);
  const int32_t b = OpenUdp(0);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  ASSERT_NE(port, 0);
#ifndef _WIN32
  for (int32_t slot : {a, b}) {
    int broadcast = 0;
    socklen_t length = sizeof broadcast;
    ::getsockopt(static_cast<int>(SocketSlots()[slot].handle), SOL_SOCKET, SO_BROADCAST, &broadcast, &length);
    EXPECT_NE(broadcast, 0);
  }
#endif

  EXPECT_EQ(SendUdp(b, RtString("ping\0!", 6), kLoopback, port), 6);
  RtString text;
  EXPECT_EQ(ReceiveWhenReady(a, text, 100), 6);
  EXPECT_EQ(Text(text), std::string("ping\0!", 6));
  EXPECT_EQ(PeerAddress(a), kLoopback);  // the sender is kept in the slot
  const int32_t senderPort = PeerPort(a);
  EXPECT_EQ(senderPort, test::LocalPort(SocketSlots()[b].handle));

  EXPECT_EQ(SendUdp(a, "pong", PeerAddress(a), senderPort), 4);
  EXPECT_EQ(ReceiveWhenReady(b, text, 2), 2);  // a datagram larger than the maximum is cut
  EXPECT_EQ(Text(text), "po");
  EXPECT_EQ(ReceiveOnSocket(b, text, 100), -2);

  EXPECT_EQ(SendOnSocket(a, "x"), -1);
  EXPECT_EQ(SocketLastError(), SystemError(platform::SocketErrorKind::kNeedsAddress));
  double peer = -1;
  EXPECT_EQ(AcceptTcp(a, peer), -1);
  EXPECT_EQ(SocketLastError(), 0);
}

TEST_F(SocketTest, TheTableHoldsExactly1024Sockets) {
#ifndef _WIN32
  rlimit files{};
  ::getrlimit(RLIMIT_NOFILE, &files);
  if (files.rlim_cur < 1100 && files.rlim_max >= 1100) {
    files.rlim_cur = 1100;
    ::setrlimit(RLIMIT_NOFILE, &files);
  }
  if (files.rlim_cur < 1100) GTEST_SKIP() << "the process may open only " << files.rlim_cur << " files";
#endif

  for (int i = 0; i < kSocketSlotCount; ++i) ASSERT_EQ(OpenUdp(0), i);
  EXPECT_EQ(OpenUdp(0), -1);
  EXPECT_EQ(SocketLastError(), kSocketErrorTableFull);
  EXPECT_EQ(ListenTcp(0), -1);
  EXPECT_EQ(ConnectTcp("127.0.0.1", 1, 100), -1);
  EXPECT_EQ(SocketLastError(), kSocketErrorTableFull);

  EXPECT_EQ(CloseSocketSlot(500), 1);
  EXPECT_EQ(OpenUdp(0), 500);

  const platform::SocketHandle lastHandle = SocketSlots()[1023].handle;
  ReleaseSocketLibrary();  // what program end does: every socket closed, every slot free
  for (const SocketSlot& slot : SocketSlots()) ASSERT_EQ(slot.handle, platform::kNoSocket);
#ifdef _WIN32
  static_cast<void>(lastHandle);
#else
  EXPECT_EQ(::fcntl(static_cast<int>(lastHandle), F_GETFD), -1);
#endif
  EXPECT_EQ(OpenUdp(0), 0);
}

TEST_F(SocketTest, NumbersOutsideTheTableAreRefused) {
  ASSERT_EQ(OpenUdp(0), 0);
  const double inf = std::numeric_limits<double>::infinity();
  for (double slot : {-1.0, 1024.0, 1e12, -1e12, inf, -inf, std::nan(""), 5.0 /* free */}) {
    RtString text("stale");
    double peer = 7;
    EXPECT_EQ(SendOnSocket(slot, "x"), -1) << slot;
    EXPECT_EQ(SendUdp(slot, "x", kLoopback, 9), -1);
    EXPECT_EQ(ReceiveOnSocket(slot, text, 10), -1);
    EXPECT_EQ(Text(text), "");
    EXPECT_EQ(AcceptTcp(slot, peer), -1);
    EXPECT_EQ(peer, 7);
    EXPECT_EQ(PeerAddress(slot), 0);
    EXPECT_EQ(PeerPort(slot), 0);
    EXPECT_EQ(SetSocketBlocking(slot, 1), SystemError(platform::SocketErrorKind::kBadHandle));
    EXPECT_EQ(CloseSocketSlot(slot), 0);
    EXPECT_EQ(SocketLastError(), SystemError(platform::SocketErrorKind::kBadHandle));
  }
  EXPECT_NE(SocketSlots()[0].handle, platform::kNoSocket);  // the socket in use was not touched
  EXPECT_EQ(CloseSocketSlot(0.7), 1);                       // slot numbers are truncated toward zero
}

TEST_F(SocketTest, ConnectFailures) {
  const test::RefusingPort closedPort;
  EXPECT_EQ(ConnectTcp("127.0.0.1", closedPort.port(), 1000), -1);
  EXPECT_EQ(SocketLastError(), kRefused);
  EXPECT_EQ(ConnectTcp("no-such-host..invalid", 80, 1000), -1);

  test::NeverAcceptingServer silent;
  ASSERT_TRUE(silent.full());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ConnectTcp("127.0.0.1", silent.port(), 150), -1);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(SocketLastError(), kSocketErrorTimedOut);
  EXPECT_GE(waited, std::chrono::milliseconds(150));
  EXPECT_LT(waited, std::chrono::seconds(5));
  for (const SocketSlot& slot : SocketSlots()) EXPECT_EQ(slot.handle, platform::kNoSocket);
}

TEST_F(SocketTest, StartupCountDecidesWhenCleanupCloses) {
  EXPECT_EQ(SocketStartup(), 1);
  EXPECT_EQ(SocketStartup(), 1);
  const int32_t slot = OpenUdp(0);
  SocketCleanup();
  EXPECT_NE(SocketSlots()[slot].handle, platform::kNoSocket);
  SocketCleanup();
  EXPECT_EQ(SocketSlots()[slot].handle, platform::kNoSocket);

  // ConnectTcp starts the library itself, so one cleanup closes what it opened.
  uint16_t port = 0;
  ASSERT_EQ(OnAFreePort(ListenTcp, &port), 0);
  ASSERT_EQ(ConnectTcp("127.0.0.1", port, 1000), 1);
  EXPECT_EQ(SocketLibrary().startupCount, 1);
  SocketCleanup();
  EXPECT_EQ(SocketSlots()[1].handle, platform::kNoSocket);
}

// A receive with nothing waiting tells the modes apart on every system: -2 at once without blocking;
// in blocking mode it waits for the datagram another thread sends a little later.
TEST_F(SocketTest, BlockingModeSwitch) {
  uint16_t port = 0;
  const int32_t slot = UdpOnAKnownPort(&port);
  ASSERT_GE(slot, 0);
  ASSERT_NE(port, 0);
  RtString text;
  EXPECT_EQ(ReceiveOnSocket(slot, text, 10), -2) << "created non-blocking";
  EXPECT_EQ(SetSocketBlocking(slot, 1), 0);
  const int32_t sender = OpenUdp(0);
  std::thread later([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    SendUdp(sender, "late", kLoopback, port);
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ReceiveOnSocket(slot, text, 10), 4);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50)) << "it waited";
  later.join();
  EXPECT_EQ(SetSocketBlocking(slot, 0), 0);
  EXPECT_EQ(ReceiveOnSocket(slot, text, 10), -2);
#ifndef _WIN32
  EXPECT_NE(::fcntl(static_cast<int>(SocketSlots()[slot].handle), F_GETFL) & O_NONBLOCK, 0);
#endif
}

}  // namespace
}  // namespace kvn
