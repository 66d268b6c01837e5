// What the server answers, apart from HTTP: the cached views of the best entries and the write
// path (rate limit, validation, storage). Reads never touch the database; a stored row renews
// the cached views.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "server/hiscore_store.h"
#include "server/rate_limiter.h"

namespace hiscore {

struct Reply {
  int status = 200;
  std::string body;
};

class HiscoreService {
 public:
  HiscoreService(HiscoreStore& store, int writesPerMinute);

  // Reads the views from the database; false when it cannot be read.
  bool Refresh();

  std::shared_ptr<const std::string> OnlineTable() const;
  std::shared_ptr<const std::string> Page() const;

  Reply Write(std::string_view query, const std::string& client, RateLimiter::Clock::time_point now);
  int RetryAfterSeconds() const { return limiter_.RetryAfterSeconds(); }

  // Waits for a write under way to end and lets no other begin: after this the process may end
  // without closing the store, and every acknowledged write is on disk.
  void HoldWrites();

 private:
  bool RefreshLocked();

  HiscoreStore& store_;
  RateLimiter limiter_;
  std::mutex storeMutex_;
  mutable std::mutex viewMutex_;
  std::shared_ptr<const std::string> onlineTable_;
  std::shared_ptr<const std::string> page_;
};

}  // namespace hiscore
