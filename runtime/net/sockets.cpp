// The socket slot table and its operations over BSD sockets, with waits done by poll on the real
// clock (never the runtime's frame clock, which is virtual in headless runs).
#include "runtime/net/sockets.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "runtime/platform/platform.h"

namespace kvn {

SocketSlot SocketSlots[kSocketSlotCount];
SocketLibraryState SocketLibrary;

namespace {

// Error numbers the resolver reports in place of the operating system.
constexpr int32_t kSocketErrorHostNotFound = 11001;

// Texts of the socket layer's own codes; every other code takes the operating system's text.
struct OwnErrorText {
  int32_t code;
  const char* text;
};
constexpr OwnErrorText kOwnErrorTexts[] = {
    {kSocketErrorTableFull, "No free socket slot"},
    {kSocketErrorTimedOut, "Operation timed out"},
    {kSocketErrorHostNotFound, "Host not found"},
};

constexpr uint32_t kLoopbackAddress = 0x7F000001;  // 127.0.0.1
// A script's own lookup has no time-out of its own: it gets about what the resolver itself allows.
constexpr int32_t kResolveHostTimeoutMs = 10000;

int32_t FailWith(int32_t code) {
  SetSocketLastError(code);
  return -1;
}

// The slot's index, or -1 for a number outside the table.
int SlotIndex(double slot) {
  if (!(slot > -1.0 && slot < kSocketSlotCount)) return -1;
  return static_cast<int>(slot);
}

// The slot when it holds a socket; otherwise null with the last error EBADF.
SocketSlot* UsedSlot(double slot) {
  const int index = SlotIndex(slot);
  if (index < 0 || SocketSlots[index].handle < 0) {
    SetSocketLastError(EBADF);
    return nullptr;
  }
  return &SocketSlots[index];
}

// The lowest free slot, or -1 with the last error kSocketErrorTableFull.
int FreeSlot() {
  for (int i = 0; i < kSocketSlotCount; ++i) {
    if (SocketSlots[i].handle < 0) return i;
  }
  return FailWith(kSocketErrorTableFull);
}

int32_t TakeSlot(int index, int handle, const sockaddr_in& address, bool isUdp) {
  SocketSlots[index] = SocketSlot{handle, address, isUdp};
  SetSocketLastError(0);
  return index;
}

sockaddr_in MakeAddress(uint32_t address, uint16_t port) {
  sockaddr_in result{};
  result.sin_family = AF_INET;
  result.sin_port = htons(port);
  result.sin_addr.s_addr = htonl(address);
  return result;
}

// A script number as a 32-bit address; negative numbers in their two's-complement form.
uint32_t AddressNumber(double address) {
  if (!(address > -4294967296.0 && address < 4294967296.0)) return 0;
  return static_cast<uint32_t>(static_cast<int64_t>(address));
}

std::vector<uint32_t> LocalAddresses() {
  std::vector<uint32_t> addresses;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return addresses;
  for (ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
    const uint32_t address = ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr);
    if (address != kLoopbackAddress) addresses.push_back(address);
  }
  ::freeifaddrs(list);
  return addresses;
}

bool SetOption(int handle, int option) {
  const int on = 1;
  return ::setsockopt(handle, SOL_SOCKET, option, &on, sizeof on) == 0;
}

// A new non-blocking socket with the options set and, when asked, bound to every local address at
// the port; -1 with the last error set.
int OpenBoundSocket(int type, std::initializer_list<int> options, bool bindIt, uint16_t port) {
  const int handle = ::socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (handle < 0) return FailWith(errno);
  bool ok = true;
  for (int option : options) ok = ok && SetOption(handle, option);
  if (ok && bindIt) {
    const sockaddr_in local = MakeAddress(INADDR_ANY, port);
    ok = ::bind(handle, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0;
  }
  if (!ok) {
    const int error = errno;
    ::close(handle);
    return FailWith(error);
  }
  return handle;
}

// The whole text, waiting up to the stall limit each time the socket has no room.
int32_t SendText(int handle, const RtString& text, const sockaddr_in* to) {
  const int64_t sent = SendWhole(handle, text.data, text.length, to,
                                 [handle] { return WaitForSocket(handle, POLLOUT, kSendStallLimitMs); });
  return static_cast<int32_t>(std::min<int64_t>(sent, INT32_MAX));
}

}  // namespace

// ---- Shared pieces ---------------------------------------------------------------------------------

int32_t SocketLastError() { return SocketLibrary.lastError.load(std::memory_order_relaxed); }

void SetSocketLastError(int32_t code) { SocketLibrary.lastError.store(code, std::memory_order_relaxed); }

int32_t NormaliseConnectTimeout(double timeoutMs) {
  if (!(timeoutMs >= 1.0 && timeoutMs <= kLongestConnectTimeoutMs)) return kLongestConnectTimeoutMs;
  return static_cast<int32_t>(timeoutMs);
}

uint16_t PortNumber(double port) {
  if (!(port > -4294967296.0 && port < 4294967296.0)) return 0;
  return static_cast<uint16_t>(static_cast<int64_t>(port) & 0xFFFF);
}

namespace {

// The resolver's own lookup: the first IPv4 address in host order, or an error code.
HostLookupResult LookupWithResolver(const std::string& host) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  const int status = ::getaddrinfo(host.c_str(), nullptr, &hints, &list);
  if (status != 0 || list == nullptr) {
    return {0, status == EAI_SYSTEM ? errno : kSocketErrorHostNotFound};
  }
  const uint32_t address = ntohl(reinterpret_cast<const sockaddr_in*>(list->ai_addr)->sin_addr.s_addr);
  ::freeaddrinfo(list);
  return {address, 0};
}

HostLookup ActiveLookup = LookupWithResolver;

// A lookup runs on a thread of its own, so a resolver that never answers costs the caller its time-out
// and no more. A lookup given up on finishes by itself (the resolver has its own time-outs); while too
// many are still out, new ones fail at once rather than piling up threads.
struct PendingLookup {
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  HostLookupResult result;
};
constexpr int kMostLookupsOut = 8;
std::atomic<int> LookupsOut{0};

bool LookupFailed(int32_t code) {
  SetSocketLastError(code);
  return false;
}

}  // namespace

void SetHostLookup(HostLookup lookup) { ActiveLookup = lookup != nullptr ? lookup : LookupWithResolver; }

bool ResolveIpv4(const char* host, uint32_t& address, int32_t timeoutMs) {
  if (host[0] == '\0') {
    const std::vector<uint32_t> local = LocalAddresses();
    address = local.empty() ? kLoopbackAddress : local.front();
    return true;
  }
  in_addr numeric{};
  if (::inet_pton(AF_INET, host, &numeric) == 1) {
    address = ntohl(numeric.s_addr);
    return true;
  }
  if (LookupsOut.fetch_add(1) >= kMostLookupsOut) {
    LookupsOut.fetch_sub(1);
    return LookupFailed(kSocketErrorTimedOut);
  }
  auto pending = std::make_shared<PendingLookup>();
  std::thread([pending, name = std::string(host), lookup = ActiveLookup] {
    const HostLookupResult result = lookup(name);
    {
      const std::lock_guard<std::mutex> lock(pending->mutex);
      pending->result = result;
      pending->done = true;
    }
    pending->finished.notify_one();
    LookupsOut.fetch_sub(1);
  }).detach();

  using Clock = std::chrono::steady_clock;
  constexpr auto kCloseCheck = std::chrono::milliseconds(100);
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max<int32_t>(timeoutMs, 0));
  std::unique_lock<std::mutex> lock(pending->mutex);
  while (!pending->done) {
    const Clock::time_point now = Clock::now();
    if (now >= deadline || platform::CloseRequestPending()) return LookupFailed(kSocketErrorTimedOut);
    pending->finished.wait_until(lock, std::min(deadline, now + kCloseCheck));
  }
  if (pending->result.error != 0) return LookupFailed(pending->result.error);
  address = pending->result.address;
  return true;
}

bool WaitForSocket(int handle, short events, int32_t waitMs) {
  using Clock = std::chrono::steady_clock;
  constexpr int64_t kCloseCheckMs = 100;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(waitMs);
  pollfd entry{handle, events, 0};
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0 || platform::CloseRequestPending()) return false;
    const int ready = ::poll(&entry, 1, static_cast<int>(std::min(left, kCloseCheckMs)));
    // An error of poll itself leaves the next socket call to report it.
    if (ready != 0 && !(ready < 0 && errno == EINTR)) return true;
  }
}

int ConnectWithTimeout(uint32_t address, uint16_t port, int32_t timeoutMs) {
  const int handle = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (handle < 0) return FailWith(errno);
  const sockaddr_in to = MakeAddress(address, port);
  int error = 0;
  if (::connect(handle, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
    error = errno;
    if (error == EINPROGRESS || error == EINTR) {
      if (!WaitForSocket(handle, POLLOUT, timeoutMs)) {
        error = kSocketErrorTimedOut;
      } else {
        // Writable also means failed: the outcome of the connection is in SO_ERROR.
        socklen_t length = sizeof error;
        if (::getsockopt(handle, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
      }
    }
  }
  if (error != 0) {
    CloseSocketHandle(handle);
    return FailWith(error);
  }
  SetSocketLastError(0);
  return handle;
}

int64_t SendWhole(int handle, const char* bytes, size_t count, const sockaddr_in* to,
                  const std::function<bool()>& waitForRoom) {
  size_t sent = 0;
  do {
    const ssize_t n = to != nullptr ? ::sendto(handle, bytes + sent, count - sent, MSG_NOSIGNAL,
                                               reinterpret_cast<const sockaddr*>(to), sizeof *to)
                                    : ::send(handle, bytes + sent, count - sent, MSG_NOSIGNAL);
    if (n >= 0) {
      sent += static_cast<size_t>(n);
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (!waitForRoom()) return FailWith(kSocketErrorTimedOut);
    } else if (errno != EINTR) {
      return FailWith(errno);
    }
  } while (sent < count);
  SetSocketLastError(0);
  return static_cast<int64_t>(sent);
}

bool CloseSocketHandle(int handle) {
  const linger off{0, 0};
  ::setsockopt(handle, SOL_SOCKET, SO_LINGER, &off, sizeof off);
  ::shutdown(handle, SHUT_RDWR);
  return ::close(handle) == 0;
}

void CloseEverySocketSlot() {
  for (SocketSlot& slot : SocketSlots) {
    if (slot.handle >= 0) CloseSocketHandle(slot.handle);
    slot = SocketSlot{};
  }
}

// ---- Script operations -----------------------------------------------------------------------------

int32_t SocketStartup() {
  ++SocketLibrary.startupCount;
  SetSocketLastError(0);
  return 1;
}

void SocketCleanup() {
  if (SocketLibrary.startupCount > 0) --SocketLibrary.startupCount;
  if (SocketLibrary.startupCount == 0) CloseEverySocketSlot();
}

int32_t ListenTcp(double port) {
  const int index = FreeSlot();
  if (index < 0) return -1;
  const uint16_t localPort = PortNumber(port);
  const int handle = OpenBoundSocket(SOCK_STREAM, {SO_REUSEADDR}, true, localPort);
  if (handle < 0) return -1;
  if (::listen(handle, 10) != 0) {
    const int error = errno;
    ::close(handle);
    return FailWith(error);
  }
  return TakeSlot(index, handle, MakeAddress(INADDR_ANY, localPort), false);
}

int32_t AcceptTcp(double listeningSlot, double& peerAddress) {
  const SocketSlot* listening = UsedSlot(listeningSlot);
  if (listening == nullptr) return -1;
  if (listening->isUdp) return FailWith(0);
  const int index = FreeSlot();
  if (index < 0) return -1;
  sockaddr_in peer{};
  socklen_t length = sizeof peer;
  const int handle =
      ::accept4(listening->handle, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (handle < 0) return FailWith(errno);
  peerAddress = ntohl(peer.sin_addr.s_addr);
  return TakeSlot(index, handle, peer, false);
}

int32_t ConnectTcp(const RtString& host, double port, double timeoutMs) {
  const int index = FreeSlot();
  if (index < 0) return -1;
  if (SocketLibrary.startupCount == 0) SocketLibrary.startupCount = 1;
  uint32_t address = 0;
  // The time-out covers the name lookup and the connection together.
  const auto start = std::chrono::steady_clock::now();
  const int32_t timeout = NormaliseConnectTimeout(timeoutMs);
  if (!ResolveIpv4(host.c_str(), address, timeout)) return -1;
  const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  const uint16_t remotePort = PortNumber(port);
  const int handle =
      ConnectWithTimeout(address, remotePort, std::max<int32_t>(1, timeout - static_cast<int32_t>(spent.count())));
  if (handle < 0) return -1;
  return TakeSlot(index, handle, MakeAddress(address, remotePort), false);
}

int32_t OpenUdp(double port) {
  const int index = FreeSlot();
  if (index < 0) return -1;
  const uint16_t localPort = PortNumber(port);
  const int handle = OpenBoundSocket(SOCK_DGRAM, {SO_REUSEADDR, SO_BROADCAST}, localPort != 0, localPort);
  if (handle < 0) return -1;
  return TakeSlot(index, handle, sockaddr_in{}, true);
}

int32_t SendOnSocket(double slot, const RtString& text) {
  const SocketSlot* used = UsedSlot(slot);
  if (used == nullptr) return -1;
  if (used->isUdp) return FailWith(EDESTADDRREQ);
  return SendText(used->handle, text, nullptr);
}

int32_t SendUdp(double slot, const RtString& text, double address, double port) {
  const SocketSlot* used = UsedSlot(slot);
  if (used == nullptr) return -1;
  const sockaddr_in to = MakeAddress(AddressNumber(address), PortNumber(port));
  return SendText(used->handle, text, &to);
}

int32_t ReceiveOnSocket(double slot, RtString& text, double maxSize) {
  text.Clear();
  SocketSlot* used = UsedSlot(slot);
  if (used == nullptr) return -1;
  if (!(maxSize >= 1.0)) return FailWith(EINVAL);
  std::vector<char> buffer(maxSize < kLargestReceive ? static_cast<size_t>(maxSize) : kLargestReceive);
  for (;;) {
    sockaddr_in sender{};
    socklen_t length = sizeof sender;
    const ssize_t n = used->isUdp ? ::recvfrom(used->handle, buffer.data(), buffer.size(), 0,
                                               reinterpret_cast<sockaddr*>(&sender), &length)
                                  : ::recv(used->handle, buffer.data(), buffer.size(), 0);
    if (n >= 0) {
      if (used->isUdp) used->address = sender;
      text = RtString(buffer.data(), static_cast<uint32_t>(n));
      SetSocketLastError(0);
      return static_cast<int32_t>(n);
    }
    const int error = errno;
    if (error == EINTR) continue;
    SetSocketLastError(error);
    if (error == EAGAIN || error == EWOULDBLOCK) return -2;
    return error == ECONNRESET ? 0 : -1;
  }
}

int32_t CloseSocketSlot(double slot) {
  SocketSlot* used = UsedSlot(slot);
  if (used == nullptr) return 0;
  const bool closed = CloseSocketHandle(used->handle);
  SetSocketLastError(closed ? 0 : errno);
  *used = SocketSlot{};
  return closed ? 1 : 0;
}

int32_t SetSocketBlocking(double slot, double flag) {
  const SocketSlot* used = UsedSlot(slot);
  if (used == nullptr) return SocketLastError();
  const int flags = ::fcntl(used->handle, F_GETFL);
  const int wanted = flag != 0 ? flags & ~O_NONBLOCK : flags | O_NONBLOCK;
  SetSocketLastError(flags >= 0 && ::fcntl(used->handle, F_SETFL, wanted) == 0 ? 0 : errno);
  return SocketLastError();
}

double PeerAddress(double slot) {
  const SocketSlot* used = UsedSlot(slot);
  return used == nullptr ? 0 : ntohl(used->address.sin_addr.s_addr);
}

int32_t PeerPort(double slot) {
  const SocketSlot* used = UsedSlot(slot);
  return used == nullptr ? 0 : ntohs(used->address.sin_port);
}

double ResolveHost(const RtString& host) {
  uint32_t address = 0;
  if (!ResolveIpv4(host.c_str(), address, kResolveHostTimeoutMs)) return -1;
  SetSocketLastError(0);
  return address;
}

RtString IpToText(double address) {
  const uint32_t value = AddressNumber(address);
  char text[16];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", value >> 24, (value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
  return RtString(text);
}

RtString LocalIpList() {
  RtString list;
  for (uint32_t address : LocalAddresses()) {
    if (!list.empty()) list += "|";
    list += IpToText(address);
  }
  return list;
}

RtString SocketErrorText() {
  const int32_t code = SocketLastError();
  const char* message = nullptr;
  for (const OwnErrorText& own : kOwnErrorTexts) {
    if (own.code == code) message = own.text;
  }
  if (message == nullptr) message = ::strerrordesc_np(code);
  if (message == nullptr) return RtString();
  return RtString(std::to_string(code).c_str()) + " " + message;
}

}  // namespace kvn
