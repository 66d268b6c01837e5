// Per-client limit on write requests: a bucket of tokens per client address that refills at the
// allowed rate, so a client may spend a minute's allowance at once and then waits.
#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace hiscore {

class RateLimiter {
 public:
  using Clock = std::chrono::steady_clock;

  // `perMinute` 0 switches the limit off.
  explicit RateLimiter(int perMinute, std::size_t maxClients = 10000);

  // Takes one token of `client`; false when it has none left. Thread-safe.
  bool Allow(const std::string& client, Clock::time_point now);

  // Seconds until a client without tokens has one again.
  int RetryAfterSeconds() const;

  std::size_t TrackedClients();

 private:
  struct Bucket {
    double tokens;
    Clock::time_point updated;
  };
  double Refilled(const Bucket& bucket, Clock::time_point now) const;
  void Prune(Clock::time_point now);

  const int perMinute_;
  const std::size_t maxClients_;
  std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace hiscore
