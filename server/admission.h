// The server's connection places, shared fairly by client address across the event loops: a cap
// per address and one in all, and when every place is taken, the address holding the most gives
// one up to a newcomer, so that a few addresses cannot lock everyone else out.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>

namespace hiscore {

class ConnectionPlaces {
 public:
  using Clock = std::chrono::steady_clock;

  // `slack`: how many connections may be kept over `maxConnections` while the ones claimed to
  // make room for them are being closed by their loops.
  ConnectionPlaces(std::size_t maxConnections, std::size_t maxPerAddress, std::size_t slack);

  struct Admission {
    bool admitted = false;
    // A connection the caller must close to make room for the new one; 0 when none.
    std::uint64_t victim = 0;
  };

  // Gives connection `id` (never 0) from `address` a place. A trusted proxy carries many clients
  // and has no cap of its own. When every place is taken, the address holding the most places
  // gives up one (its longest idle connection, else its oldest) if it holds at least two more than
  // `address`, or any at all while `address` holds none: a new address always gets in.
  Admission Admit(std::uint64_t id, const std::string& address, bool trusted, Clock::time_point now);

  // Whether connection `id` is between requests (idle since `since`) or busy with one; idle
  // connections are given up first.
  void SetIdle(std::uint64_t id, bool idle, Clock::time_point since);

  // Connection `id` is closed: its place is free.
  void Release(std::uint64_t id);

 private:
  struct Address;
  // Where an address stands among those that would give up a place: most places first, then those
  // with an idle connection, then the one whose connection to give up is the oldest.
  using Rank = std::tuple<std::size_t, bool, Clock::rep, const Address*>;
  struct Address {
    std::string name;
    std::size_t held = 0;                                 // places, claimed ones not counted
    std::size_t open = 0;                                 // claimed ones counted
    std::set<std::pair<Clock::rep, std::uint64_t>> idle;  // (idle since, id)
    std::set<std::pair<Clock::rep, std::uint64_t>> all;   // (accepted, id)
    Rank rank;
  };
  struct Place {
    Address* address;
    Clock::rep born;
    Clock::rep idleSince = 0;
    bool idle = false;
    bool claimed = false;  // given up to make room; its loop closes it
  };
  struct MostFirst {
    bool operator()(const Rank& a, const Rank& b) const;
  };

  void Unrank(Address& address);
  void Rerank(Address& address);
  std::uint64_t Claim(const Address* newcomer);
  void Forget(Place& place, std::uint64_t id);

  const std::size_t maxConnections_;
  const std::size_t maxPerAddress_;
  const std::size_t slack_;
  std::mutex mutex_;
  std::size_t open_ = 0;  // claimed ones included, until they are closed
  std::unordered_map<std::string, Address> addresses_;
  std::unordered_map<std::uint64_t, Place> places_;
  std::set<Rank, MostFirst> ranking_;
};

}  // namespace hiscore
