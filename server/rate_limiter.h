// Per-client limit on write requests: a bucket of tokens per client address that refills at the
// allowed rate, so a client may spend a minute's allowance at once and then waits.
#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>

namespace hiscore {

class RateLimiter {
 public:
  using Clock = std::chrono::steady_clock;

  // `perMinute` 0 switches the limit off. At most `maxClients` addresses are remembered.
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
    Clock::time_point full;  // when it will hold the whole allowance again
  };
  using Buckets = std::unordered_map<std::string, Bucket>;
  double Refilled(const Bucket& bucket, Clock::time_point now) const;
  void Update(Buckets::iterator bucket, double tokens, Clock::time_point now);
  bool MakeRoom(Clock::time_point now);

  const int perMinute_;
  const std::size_t maxClients_;
  std::mutex mutex_;
  Buckets buckets_;
  // Every bucket by the time it will be full again, the nearest first.
  std::set<std::pair<Clock::time_point, const std::string*>> byFull_;
};

}  // namespace hiscore
