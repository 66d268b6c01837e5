// What the server answers, apart from HTTP: the cached views of the best entries and the write
// path (rate limit, validation, storage). Reads never touch the database. One store thread owns
// it: rows that arrive together are committed in one transaction with one disk sync, each writer
// answered once its row is on disk; the views are renewed after every stored row and whenever
// another process has written to the same database.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "server/hiscore_store.h"
#include "server/rate_limiter.h"

namespace hiscore {

struct Reply {
  int status = 200;
  std::string body;
};

class HiscoreService {
 public:
  using Done = std::function<void(const Reply&)>;

  HiscoreService(HiscoreStore& store, int writesPerMinute);
  ~HiscoreService();  // Stop
  HiscoreService(const HiscoreService&) = delete;
  HiscoreService& operator=(const HiscoreService&) = delete;

  // Reads the views and starts the store thread; false when the database cannot be read.
  bool Start();
  // Stores the rows still queued, answers them, and ends the store thread.
  void Stop();

  std::shared_ptr<const std::string> OnlineTable() const;
  std::shared_ptr<const std::string> Page() const;

  // A refused write is answered at once. An accepted one is queued and nullopt returned: `done`
  // is called later on the store thread, once the row is on disk or could not be stored.
  std::optional<Reply> Write(std::string_view query, const std::string& client, RateLimiter::Clock::time_point now,
                             Done done);
  int RetryAfterSeconds() const { return limiter_.RetryAfterSeconds(); }

 private:
  struct Pending {
    Row row;
    Done done;
  };
  void StoreLoop();
  void Commit(std::vector<Pending>& batch);
  bool RefreshViews();

  HiscoreStore& store_;
  RateLimiter limiter_;
  std::int64_t dataVersion_ = 0;

  std::mutex queueMutex_;
  std::condition_variable queueChanged_;
  std::vector<Pending> queue_;
  bool stopping_ = false;
  std::thread storeThread_;

  mutable std::mutex viewMutex_;
  std::shared_ptr<const std::string> onlineTable_;
  std::shared_ptr<const std::string> page_;
};

}  // namespace hiscore
