// Connection places by address: the counts, the ranking of addresses by the places they hold, and
// the choice of the connection that makes room.
#include "server/admission.h"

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

}  // namespace hiscore
