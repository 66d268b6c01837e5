// The socket slot table and its operations over the platform's sockets, with waits on the real
// clock (never the runtime's frame clock, which is virtual in headless runs).
#include "runtime/net/sockets.h"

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

#include "runtime/base/run_state_slot.h"
#include "runtime/net/net_state.h"
#include "runtime/platform/os_sockets.h"
#include "runtime/platform/platform.h"

namespace kvn {
namespace {

HostLookupResult LookupWithResolver(const std::string& host);

// The one place where net keeps state outside the run context: the way to the run's NetState, and
// what lasts as long as the process: the host lookup in use (tests put their own) and the count of
// lookups still out, whose threads may outlive a run.
struct Holder {
  RunStateSlot<NetState> run;
  HostLookup activeLookup = LookupWithResolver;
  std::atomic<int> lookupsOut{0};
};

Holder holder;

}  // namespace

NetState& Net() { return holder.run.Get(); }

void UseNetState(NetState* run) { holder.run.Use(run); }

std::array<SocketSlot, kSocketSlotCount>& SocketSlots() { return Net().socketSlots; }

SocketLibraryState& SocketLibrary() { return Net().socketLibrary; }

namespace {

using platform::Ipv4Endpoint;
using platform::kNoSocket;
using platform::SocketErrorKind;
using platform::SocketHandle;
using platform::SocketWait;

constexpr int32_t kSocketErrorHostNotFound = platform::kHostNotFound;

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

int32_t SystemError(SocketErrorKind kind) { return platform::SocketErrorNumber(kind); }

// The slot when it holds a socket; otherwise null with the last error the system's bad handle.
SocketSlot* UsedSlot(double slot) {
  const int index = SlotIndex(slot);
  if (index < 0 || SocketSlots()[index].handle == kNoSocket) {
    SetSocketLastError(SystemError(SocketErrorKind::kBadHandle));
    return nullptr;
  }
  return &SocketSlots()[index];
}

// The lowest free slot, or -1 with the last error kSocketErrorTableFull.
int FreeSlot() {
  for (int i = 0; i < kSocketSlotCount; ++i) {
    if (SocketSlots()[i].handle == kNoSocket) return i;
  }
  return FailWith(kSocketErrorTableFull);
}

int32_t TakeSlot(int index, SocketHandle handle, const Ipv4Endpoint& address, bool isUdp) {
  SocketSlots()[index] = SocketSlot{handle, address, isUdp};
  SetSocketLastError(0);
  return index;
}

// A script number as a 32-bit address; negative numbers in their two's-complement form.
uint32_t AddressNumber(double address) {
  if (!(address > -4294967296.0 && address < 4294967296.0)) return 0;
  return static_cast<uint32_t>(static_cast<int64_t>(address));
}

std::vector<uint32_t> LocalAddresses() {
  std::vector<uint32_t> addresses;
  for (uint32_t address : platform::LocalIpv4Addresses()) {
    if (address != kLoopbackAddress) addresses.push_back(address);
  }
  return addresses;
}

// A new non-blocking socket with the options set and, when asked, bound to every local address at
// the port; kNoSocket with the last error set.
SocketHandle OpenBoundSocket(bool udp, std::initializer_list<platform::SocketOption> options, bool bindIt,
                             uint16_t port) {
  if (!platform::StartSockets()) {
    FailWith(platform::LastSocketError());
    return kNoSocket;
  }
  const SocketHandle handle = platform::OpenSocket(udp);
  if (handle == kNoSocket) {
    FailWith(platform::LastSocketError());
    return kNoSocket;
  }
  bool ok = true;
  for (platform::SocketOption option : options) ok = ok && platform::EnableSocketOption(handle, option);
  if (ok && bindIt) ok = platform::BindSocket(handle, {0, port});
  if (!ok) {
    const int32_t error = platform::LastSocketError();
    platform::CloseSocket(handle);
    FailWith(error);
    return kNoSocket;
  }
  return handle;
}

// The whole text, waiting up to the stall limit each time the socket has no room.
int32_t SendText(SocketHandle handle, const RtString& text, const Ipv4Endpoint* to) {
  const int64_t sent = SendWhole(handle, text.data, text.length, to,
                                 [handle] { return WaitForSocket(handle, SocketWait::kWritable, kSendStallLimitMs); });
  return static_cast<int32_t>(std::min<int64_t>(sent, INT32_MAX));
}

}  // namespace

// ---- Shared pieces ---------------------------------------------------------------------------------

int32_t SocketLastError() { return SocketLibrary().lastError.load(std::memory_order_relaxed); }

void SetSocketLastError(int32_t code) { SocketLibrary().lastError.store(code, std::memory_order_relaxed); }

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
  if (!platform::StartSockets()) return {0, platform::LastSocketError()};
  const platform::HostAddress found = platform::LookUpHostIpv4(host);
  return {found.address, found.error};
}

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

bool LookupFailed(int32_t code) {
  SetSocketLastError(code);
  return false;
}

}  // namespace

void SetHostLookup(HostLookup lookup) { holder.activeLookup = lookup != nullptr ? lookup : LookupWithResolver; }

bool ResolveIpv4(const char* host, uint32_t& address, int32_t timeoutMs) {
  if (host[0] == '\0') {
    const std::vector<uint32_t> local = LocalAddresses();
    address = local.empty() ? kLoopbackAddress : local.front();
    return true;
  }
  if (platform::ParseIpv4(host, &address)) return true;
  if (holder.lookupsOut.fetch_add(1) >= kMostLookupsOut) {
    holder.lookupsOut.fetch_sub(1);
    return LookupFailed(kSocketErrorTimedOut);
  }
  auto pending = std::make_shared<PendingLookup>();
  std::thread([pending, name = std::string(host), lookup = holder.activeLookup] {
    const HostLookupResult result = lookup(name);
    {
      const std::lock_guard<std::mutex> lock(pending->mutex);
      pending->result = result;
      pending->done = true;
    }
    pending->finished.notify_one();
    holder.lookupsOut.fetch_sub(1);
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

bool WaitForSocket(SocketHandle handle, SocketWait wait, int32_t waitMs) {
  using Clock = std::chrono::steady_clock;
  constexpr int64_t kCloseCheckMs = 100;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(waitMs);
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0 || platform::CloseRequestPending()) return false;
    // An error of the wait itself leaves the next socket call to report it.
    if (platform::WaitOnSocket(handle, wait, static_cast<int>(std::min(left, kCloseCheckMs))) > 0) return true;
  }
}

SocketHandle ConnectWithTimeout(uint32_t address, uint16_t port, int32_t timeoutMs) {
  if (!platform::StartSockets()) {
    FailWith(platform::LastSocketError());
    return kNoSocket;
  }
  const SocketHandle handle = platform::OpenSocket(false);
  if (handle == kNoSocket) {
    FailWith(platform::LastSocketError());
    return kNoSocket;
  }
  int32_t error = 0;
  bool pending = false;
  if (!platform::StartConnect(handle, {address, port}, &pending)) {
    error = platform::LastSocketError();
  } else if (pending) {
    // Writable also means failed: the outcome of the connection is the socket's own error.
    error = WaitForSocket(handle, SocketWait::kWritable, timeoutMs) ? platform::ConnectOutcome(handle)
                                                                    : kSocketErrorTimedOut;
  }
  if (error != 0) {
    CloseSocketHandle(handle);
    FailWith(error);
    return kNoSocket;
  }
  SetSocketLastError(0);
  return handle;
}

int64_t SendWhole(SocketHandle handle, const char* bytes, size_t count, const Ipv4Endpoint* to,
                  const std::function<bool()>& waitForRoom) {
  size_t sent = 0;
  do {
    const int64_t n = platform::SendOnSocket(handle, bytes + sent, count - sent, to);
    if (n >= 0) {
      sent += static_cast<size_t>(n);
      continue;
    }
    const int32_t error = platform::LastSocketError();
    if (platform::IsSocketError(error, SocketErrorKind::kWouldBlock)) {
      if (!waitForRoom()) return FailWith(kSocketErrorTimedOut);
    } else if (!platform::IsSocketError(error, SocketErrorKind::kInterrupted)) {
      return FailWith(error);
    }
  } while (sent < count);
  SetSocketLastError(0);
  return static_cast<int64_t>(sent);
}

bool CloseSocketHandle(SocketHandle handle) { return platform::CloseSocket(handle); }

void CloseEverySocketSlot() {
  for (SocketSlot& slot : SocketSlots()) {
    if (slot.handle != kNoSocket) CloseSocketHandle(slot.handle);
    slot = SocketSlot{};
  }
}

// ---- Script operations -----------------------------------------------------------------------------

int32_t SocketStartup() {
  if (SocketLibrary().startupCount == 0 && !platform::StartSockets()) {
    SetSocketLastError(platform::LastSocketError());
    return 0;
  }
  ++SocketLibrary().startupCount;
  SetSocketLastError(0);
  return 1;
}

void SocketCleanup() {
  if (SocketLibrary().startupCount > 0) --SocketLibrary().startupCount;
  if (SocketLibrary().startupCount == 0) {
    CloseEverySocketSlot();
    platform::StopSockets();
  }
}

int32_t ListenTcp(double port) {
  const int index = FreeSlot();
  if (index < 0) return -1;
  const uint16_t localPort = PortNumber(port);
  const SocketHandle handle = OpenBoundSocket(false, {platform::SocketOption::kReuseAddress}, true, localPort);
  if (handle == kNoSocket) return -1;
  if (!platform::ListenOnSocket(handle, 10)) {
    const int32_t error = platform::LastSocketError();
    platform::CloseSocket(handle);
    return FailWith(error);
  }
  return TakeSlot(index, handle, {0, localPort}, false);
}

int32_t AcceptTcp(double listeningSlot, double& peerAddress) {
  const SocketSlot* listening = UsedSlot(listeningSlot);
  if (listening == nullptr) return -1;
  if (listening->isUdp) return FailWith(0);
  const int index = FreeSlot();
  if (index < 0) return -1;
  Ipv4Endpoint peer;
  const SocketHandle handle = platform::AcceptOnSocket(listening->handle, &peer);
  if (handle == kNoSocket) return FailWith(platform::LastSocketError());
  peerAddress = peer.address;
  return TakeSlot(index, handle, peer, false);
}

int32_t ConnectTcp(const RtString& host, double port, double timeoutMs) {
  const int index = FreeSlot();
  if (index < 0) return -1;
  if (SocketLibrary().startupCount == 0) SocketLibrary().startupCount = 1;
  uint32_t address = 0;
  // The time-out covers the name lookup and the connection together.
  const auto start = std::chrono::steady_clock::now();
  const int32_t timeout = NormaliseConnectTimeout(timeoutMs);
  if (!ResolveIpv4(host.c_str(), address, timeout)) return -1;
  const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  const uint16_t remotePort = PortNumber(port);
  const SocketHandle handle =
      ConnectWithTimeout(address, remotePort, std::max<int32_t>(1, timeout - static_cast<int32_t>(spent.count())));
  if (handle == kNoSocket) return -1;
  return TakeSlot(index, handle, {address, remotePort}, false);
}

int32_t OpenUdp(double port) {
  const int index = FreeSlot();
  if (index < 0) return -1;
  const uint16_t localPort = PortNumber(port);
  const SocketHandle handle = OpenBoundSocket(
      true, {platform::SocketOption::kReuseAddress, platform::SocketOption::kBroadcast}, localPort != 0, localPort);
  if (handle == kNoSocket) return -1;
  return TakeSlot(index, handle, Ipv4Endpoint{}, true);
}

int32_t SendOnSocket(double slot, const RtString& text) {
  const SocketSlot* used = UsedSlot(slot);
  if (used == nullptr) return -1;
  if (used->isUdp) return FailWith(SystemError(SocketErrorKind::kNeedsAddress));
  return SendText(used->handle, text, nullptr);
}

int32_t SendUdp(double slot, const RtString& text, double address, double port) {
  const SocketSlot* used = UsedSlot(slot);
  if (used == nullptr) return -1;
  const Ipv4Endpoint to{AddressNumber(address), PortNumber(port)};
  return SendText(used->handle, text, &to);
}

int32_t ReceiveOnSocket(double slot, RtString& text, double maxSize) {
  text.Clear();
  SocketSlot* used = UsedSlot(slot);
  if (used == nullptr) return -1;
  if (!(maxSize >= 1.0)) return FailWith(SystemError(SocketErrorKind::kInvalidArgument));
  std::vector<char> buffer(maxSize < kLargestReceive ? static_cast<size_t>(maxSize) : kLargestReceive);
  for (;;) {
    Ipv4Endpoint sender;
    const int64_t n =
        platform::ReceiveOnSocket(used->handle, buffer.data(), buffer.size(), used->isUdp ? &sender : nullptr);
    if (n >= 0) {
      if (used->isUdp) used->address = sender;
      text = RtString(buffer.data(), static_cast<uint32_t>(n));
      SetSocketLastError(0);
      return static_cast<int32_t>(n);
    }
    const int32_t error = platform::LastSocketError();
    if (platform::IsSocketError(error, SocketErrorKind::kInterrupted)) continue;
    SetSocketLastError(error);
    if (platform::IsSocketError(error, SocketErrorKind::kWouldBlock)) return -2;
    return platform::IsSocketError(error, SocketErrorKind::kConnectionReset) ? 0 : -1;
  }
}

int32_t CloseSocketSlot(double slot) {
  SocketSlot* used = UsedSlot(slot);
  if (used == nullptr) return 0;
  const bool closed = CloseSocketHandle(used->handle);
  SetSocketLastError(closed ? 0 : platform::LastSocketError());
  *used = SocketSlot{};
  return closed ? 1 : 0;
}

int32_t SetSocketBlocking(double slot, double flag) {
  const SocketSlot* used = UsedSlot(slot);
  if (used == nullptr) return SocketLastError();
  SetSocketLastError(platform::SetSocketBlockingMode(used->handle, flag != 0) ? 0 : platform::LastSocketError());
  return SocketLastError();
}

double PeerAddress(double slot) {
  const SocketSlot* used = UsedSlot(slot);
  return used == nullptr ? 0 : used->address.address;
}

int32_t PeerPort(double slot) {
  const SocketSlot* used = UsedSlot(slot);
  return used == nullptr ? 0 : used->address.port;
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
  const std::string systemMessage = message == nullptr ? platform::SocketErrorMessage(code) : std::string(message);
  if (systemMessage.empty()) return RtString();
  return RtString(std::to_string(code).c_str()) + " " + systemMessage.c_str();
}

}  // namespace kvn
