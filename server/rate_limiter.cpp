// Token buckets per client address, with a bound on how many addresses are remembered that never
// hands a client a fresh allowance it has not earned back.
#include "server/rate_limiter.h"

#include <algorithm>
#include <cmath>

namespace hiscore {

RateLimiter::RateLimiter(int perMinute, std::size_t maxClients) : perMinute_(perMinute), maxClients_(maxClients) {}

double RateLimiter::Refilled(const Bucket& bucket, Clock::time_point now) const {
  const double seconds = std::chrono::duration<double>(now - bucket.updated).count();
  return std::min<double>(perMinute_, bucket.tokens + std::max(0.0, seconds) * perMinute_ / 60.0);
}

void RateLimiter::Update(Buckets::iterator bucket, double tokens, Clock::time_point now) {
  Bucket& b = bucket->second;
  byFull_.erase({b.full, &bucket->first});
  b.tokens = tokens;
  b.updated = now;
  b.full = now + std::chrono::duration_cast<Clock::duration>(
                     std::chrono::duration<double>((perMinute_ - tokens) * 60.0 / perMinute_));
  byFull_.emplace(b.full, &bucket->first);
}

bool RateLimiter::MakeRoom(Clock::time_point now) {
  // A full bucket holds nothing a fresh one would not: forgetting it forgets nothing. Else the one
  // nearest to full goes, which gives its client back little it had not nearly earned; one that
  // cannot write now is never forgotten, and then the newcomer waits as well.
  if (byFull_.empty()) return false;
  const auto nearest = byFull_.begin();
  const auto bucket = buckets_.find(*nearest->second);
  if (Refilled(bucket->second, now) < 1.0) return false;
  byFull_.erase(nearest);
  buckets_.erase(bucket);
  return true;
}

bool RateLimiter::Allow(const std::string& client, Clock::time_point now) {
  if (perMinute_ == 0) return true;
  std::lock_guard lock(mutex_);
  auto found = buckets_.find(client);
  if (found == buckets_.end()) {
    if (buckets_.size() >= maxClients_ && !MakeRoom(now)) return false;
    found = buckets_.emplace(client, Bucket{static_cast<double>(perMinute_), now, now}).first;
    byFull_.emplace(now, &found->first);
  }
  const double tokens = Refilled(found->second, now);
  if (tokens < 1.0) {
    Update(found, tokens, now);
    return false;
  }
  Update(found, tokens - 1.0, now);
  return true;
}

std::size_t RateLimiter::TrackedClients() {
  std::lock_guard lock(mutex_);
  return buckets_.size();
}

int RateLimiter::RetryAfterSeconds() const {
  return perMinute_ == 0 ? 0 : static_cast<int>(std::ceil(60.0 / perMinute_));
}

}  // namespace hiscore
