// Token buckets per client address, with a bound on how many addresses are remembered.
#include "server/rate_limiter.h"

#include <algorithm>
#include <cmath>

namespace hiscore {

RateLimiter::RateLimiter(int perMinute, std::size_t maxClients) : perMinute_(perMinute), maxClients_(maxClients) {}

double RateLimiter::Refilled(const Bucket& bucket, Clock::time_point now) const {
  const double seconds = std::chrono::duration<double>(now - bucket.updated).count();
  return std::min<double>(perMinute_, bucket.tokens + std::max(0.0, seconds) * perMinute_ / 60.0);
}

void RateLimiter::Prune(Clock::time_point now) {
  // A full bucket holds nothing a fresh one would not; dropping it forgets nothing. When even
  // that is not enough (a flood of distinct addresses), everything is forgotten rather than
  // letting memory grow.
  std::erase_if(buckets_, [&](const auto& item) { return Refilled(item.second, now) >= perMinute_; });
  if (buckets_.size() >= maxClients_) buckets_.clear();
}

bool RateLimiter::Allow(const std::string& client, Clock::time_point now) {
  if (perMinute_ == 0) return true;
  std::lock_guard lock(mutex_);
  auto found = buckets_.find(client);
  if (found == buckets_.end()) {
    if (buckets_.size() >= maxClients_) Prune(now);
    found = buckets_.emplace(client, Bucket{static_cast<double>(perMinute_), now}).first;
  }
  Bucket& bucket = found->second;
  bucket.tokens = Refilled(bucket, now);
  bucket.updated = now;
  if (bucket.tokens < 1.0) return false;
  bucket.tokens -= 1.0;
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
