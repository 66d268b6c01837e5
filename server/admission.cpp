// Admission of connections: who a connection's requests are from (its peer, or the client a trusted
// proxy names), the loops taking connections in within the caps, and the connection places by
// address (the counts, the ranking of addresses by the places they hold, the choice of the
// connection that makes room), told when a connection turns idle.
#include "server/admission.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "server/http_loop.h"
#include "server/server_options.h"

namespace hiscore {

ConnectionPlaces::ConnectionPlaces(std::size_t maxConnections, std::size_t maxPerAddress, std::size_t slack)
    : maxConnections_(maxConnections), maxPerAddress_(maxPerAddress), slack_(slack) {}

bool ConnectionPlaces::MostFirst::operator()(const Rank& a, const Rank& b) const {
  const auto& [heldA, idleA, timeA, addressA] = a;
  const auto& [heldB, idleB, timeB, addressB] = b;
  if (heldA != heldB) return heldA > heldB;
  if (idleA != idleB) return idleA;
  if (timeA != timeB) return timeA < timeB;
  return addressA < addressB;
}

void ConnectionPlaces::Unrank(Address& address) {
  if (address.held > 0) ranking_.erase(address.rank);
}

void ConnectionPlaces::Rerank(Address& address) {
  if (address.held == 0) return;
  const bool idle = !address.idle.empty();
  address.rank = Rank(address.held, idle, idle ? address.idle.begin()->first : address.all.begin()->first, &address);
  ranking_.insert(address.rank);
}

ConnectionPlaces::Admission ConnectionPlaces::Admit(std::uint64_t id, const std::string& address, bool trusted,
                                                    Clock::time_point now) {
  std::lock_guard lock(mutex_);
  const auto known = addresses_.find(address);
  Address* newcomer = known == addresses_.end() ? nullptr : &known->second;
  const std::size_t held = newcomer ? newcomer->held : 0;
  Admission admission;
  if (!trusted && held >= maxPerAddress_) return admission;
  if (open_ >= maxConnections_) {
    if (open_ >= maxConnections_ + slack_) return admission;
    admission.victim = Claim(newcomer);
    if (admission.victim == 0) return admission;
  }
  admission.admitted = true;
  Address& entry = newcomer ? *newcomer : addresses_[address];
  if (entry.name.empty()) entry.name = address;
  Unrank(entry);
  const Clock::rep born = now.time_since_epoch().count();
  ++entry.held;
  ++entry.open;
  entry.all.emplace(born, id);
  Rerank(entry);
  places_.emplace(id, Place{&entry, born});
  ++open_;
  return admission;
}

std::uint64_t ConnectionPlaces::Claim(const Address* newcomer) {
  const std::size_t held = newcomer ? newcomer->held : 0;
  for (auto rank = ranking_.begin(); rank != ranking_.end(); ++rank) {
    Address& giver = *const_cast<Address*>(std::get<const Address*>(*rank));
    if (&giver == newcomer) continue;
    // Giving a place to an address with one fewer only swaps who is short; a new address is let
    // in all the same, or a crowd of addresses could keep every newcomer out.
    if (giver.held < held + 2 && !(held == 0 && giver.held > 0)) return 0;
    const std::uint64_t victim = giver.idle.empty() ? giver.all.begin()->second : giver.idle.begin()->second;
    Place& place = places_.at(victim);
    Forget(place, victim);
    place.claimed = true;
    return victim;
  }
  return 0;
}

void ConnectionPlaces::Forget(Place& place, std::uint64_t id) {
  Address& address = *place.address;
  Unrank(address);
  address.all.erase({place.born, id});
  if (place.idle) address.idle.erase({place.idleSince, id});
  --address.held;
  Rerank(address);
}

void ConnectionPlaces::SetIdle(std::uint64_t id, bool idle, Clock::time_point since) {
  std::lock_guard lock(mutex_);
  const auto found = places_.find(id);
  if (found == places_.end() || found->second.claimed || found->second.idle == idle) return;
  Place& place = found->second;
  Address& address = *place.address;
  Unrank(address);
  if (idle) {
    place.idleSince = since.time_since_epoch().count();
    address.idle.emplace(place.idleSince, id);
  } else {
    address.idle.erase({place.idleSince, id});
  }
  place.idle = idle;
  Rerank(address);
}

void ConnectionPlaces::Release(std::uint64_t id) {
  std::lock_guard lock(mutex_);
  const auto found = places_.find(id);
  if (found == places_.end()) return;
  Place& place = found->second;
  Address& address = *place.address;
  if (!place.claimed) Forget(place, id);
  --open_;
  if (--address.open == 0) addresses_.erase(address.name);
  places_.erase(found);
}

namespace {

constexpr auto kAcceptPause = std::chrono::milliseconds(100);
constexpr int kAcceptsPerTurn = 256;

std::string AddressText(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET) {
    return CanonicalAddress(AF_INET, &reinterpret_cast<const sockaddr_in&>(address).sin_addr);
  }
  return CanonicalAddress(address.ss_family, &reinterpret_cast<const sockaddr_in6&>(address).sin6_addr);
}

}  // namespace

std::string ClientAddress(const std::string& peer, std::string_view forwardedFor,
                          const std::vector<std::string>& trustedProxies) {
  const auto trusted = [&](const std::string& address) {
    return std::find(trustedProxies.begin(), trustedProxies.end(), address) != trustedProxies.end();
  };
  if (!trusted(peer)) return peer;
  std::string client = peer;
  while (!forwardedFor.empty()) {
    const std::size_t comma = forwardedFor.rfind(',');
    std::string_view entry = comma == std::string_view::npos ? forwardedFor : forwardedFor.substr(comma + 1);
    forwardedFor = comma == std::string_view::npos ? std::string_view() : forwardedFor.substr(0, comma);
    while (!entry.empty() && (entry.front() == ' ' || entry.front() == '\t')) entry.remove_prefix(1);
    while (!entry.empty() && (entry.back() == ' ' || entry.back() == '\t')) entry.remove_suffix(1);
    const std::optional<std::string> address = CanonicalAddress(std::string(entry));
    if (!address) return peer;
    client = *address;
    if (!trusted(client)) return client;
  }
  return client;
}

void HttpServer::WarnUntrustedForwarder(const std::string& peer) {
  if (untrustedForwarderSeen_.exchange(true)) return;
  std::fprintf(stderr,
               "zorvik-hiscore: X-Forwarded-For from %s is ignored, as that address is no trusted proxy: start the "
               "server with --trusted-proxy %s if it is your reverse proxy (said once)\n",
               peer.c_str(), peer.c_str());
}

bool HttpServer::Trusted(const std::string& peer) const {
  return std::find(limits_.trustedProxies.begin(), limits_.trustedProxies.end(), peer) != limits_.trustedProxies.end();
}
void HttpServer::Loop::Accept(Clock::time_point now) {
  for (int i = 0; i < kAcceptsPerTurn; ++i) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    const int fd =
        accept4(server_.listener_, reinterpret_cast<sockaddr*>(&address), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED) return;
      // Out of files or memory, or the listener shut: the waiting connections stay queued in the
      // kernel for a moment rather than waking this loop without end.
      WatchListener(false);
      listenerPausedUntil_ = now + kAcceptPause;
      return;
    }
    std::string client = AddressText(address);
    const bool trusted = server_.Trusted(client);
    // Its own reading of the clock, not the turn's: the loops take connections in together, and
    // the one taken first should count as idle longest.
    const Clock::time_point accepted = Clock::now();
    const std::uint64_t id = nextSequence_++ << kLoopBits | static_cast<std::uint64_t>(index_);
    const ConnectionPlaces::Admission admission = server_.places_->Admit(id, client, trusted, accepted);
    if (admission.victim != 0) {
      Loop& owner = *server_.loops_[admission.victim & (kMaxLoops - 1)];
      if (&owner == this) {
        Evict(admission.victim);
      } else {
        owner.RequestEviction(admission.victim);
      }
    }
    if (!admission.admitted) {
      close(fd);
      continue;
    }
    const int yes = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    auto connection = std::make_unique<Connection>();
    connection->id = id;
    connection->fd = fd;
    connection->client = std::move(client);
    connection->requestClient = connection->client;
    connection->trusted = trusted;
    connection->born = accepted;
    connection->quietSince = accepted;
    connection->deadline = accepted + kIdleTimeout;
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = connection->id;
    connection->watched = EPOLLIN;
    epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event);
    Connection& c = *connection;
    connections_.emplace(connection->id, std::move(connection));
    peakSinceTrim_ = std::max(peakSinceTrim_, connections_.size());
    TrackIdle(c, accepted);
    // Its request often came with it.
    Read(c, now);
    if (!c.closed) Watch(c);
  }
}

void HttpServer::Loop::Evict(std::uint64_t id) {
  // Whatever it is doing: the place is promised to a connection already taken in.
  const auto found = connections_.find(id);
  if (found != connections_.end()) Close(*found->second);
}

void HttpServer::Loop::TrackIdle(Connection& c, Clock::time_point now) {
  // Idle: between requests, waiting for the next one's first byte or for the client to take the
  // answers it has not read (its further requests, already here, wait for that), or done with its
  // requests and waiting for the client to read or close. An address making room gives up an idle
  // connection before one in the middle of a request.
  using Phase = Connection::Phase;
  const bool idle = !stopping_ && (c.phase == Phase::Idle || c.phase == Phase::Closing || c.phase == Phase::Lingering);
  if (c.closed || idle == c.idle) return;
  // From its last answer (or its accepting), which its client may have seen before this loop got
  // here: a connection another loop took in since then is younger.
  if (idle) c.idleSince = std::min(now, c.quietSince);
  server_.places_->SetIdle(c.id, idle, c.idleSince);
  c.idle = idle;
}

}  // namespace hiscore
