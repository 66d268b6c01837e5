// What the server answers, apart from HTTP: the cached views of the best entries and the write
// path (rate limit, validation, storage). Reads never touch the database. One store thread owns
// it: rows that arrive together are committed in one transaction with one disk sync, each writer
// answered once its row is on disk; the views are renewed after every stored row and whenever
// another process has written to the same database. While the database cannot be reached the
// views stay as they were and writes are answered 503. Nothing here waits on the database but
// the store thread: a write given up on (its deadline passed, its client left) is dropped from
// the queue when it was not yet sent, and the number of writes waiting is bounded.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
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

  // At most `maxWaiting` writes wait for the database at once.
  HiscoreService(HiscoreStore& store, int writesPerMinute, std::size_t maxWaiting = 1024);
  ~HiscoreService();  // Stop without a time limit
  HiscoreService(const HiscoreService&) = delete;
  HiscoreService& operator=(const HiscoreService&) = delete;

  // Reads the views and starts the store thread; false when the database cannot be read.
  bool Start();
  // Stores the rows still queued, answers them, and ends the store thread, giving the database
  // at most `limit`: then the call under way is interrupted. False when the store thread is
  // still stuck in the database after that (a frozen disk): it is left behind, and the store
  // must outlive it.
  bool Stop(std::chrono::steady_clock::duration limit = std::chrono::steady_clock::duration::max());

  std::shared_ptr<const std::string> OnlineTable() const;
  std::shared_ptr<const std::string> Page() const;
  // The entries the page shows, best first.
  std::shared_ptr<const std::vector<Entry>> Best() const;

  // A refused write is answered at once. An accepted one is queued and nullopt returned: `done`
  // is called later on the store thread, once the row is on disk or could not be stored.
  // `ticket` names the write for Abandon.
  std::optional<Reply> Write(std::string_view query, const std::string& client, RateLimiter::Clock::time_point now,
                             std::uint64_t ticket, Done done);
  // Nobody waits for write `ticket` any more: it is dropped when it has not been sent to the
  // database yet, else its answer goes nowhere. Thread-safe.
  void Abandon(std::uint64_t ticket);
  int RetryAfterSeconds() const { return limiter_.RetryAfterSeconds(); }

  static const Reply kUnavailable;

 private:
  struct Pending {
    Row row;
    std::uint64_t ticket;
    Done done;
  };
  void StoreLoop();
  void Commit(std::vector<Pending>& batch);
  bool RefreshViews();
  // Logs a failure when the database has just become unusable, or what it fails with changed,
  // and its return; not every failed call, which while it is away would be many a second.
  void ReportHealth(bool ok);

  HiscoreStore& store_;
  RateLimiter limiter_;
  std::int64_t dataVersion_ = 0;
  std::string reportedError_;  // empty while the database answers

  std::mutex queueMutex_;
  std::condition_variable queueChanged_;
  std::vector<Pending> queue_;
  std::size_t inFlight_ = 0;  // rows of the transaction under way
  const std::size_t maxWaiting_;
  bool stopping_ = false;
  bool storeEnded_ = false;
  std::condition_variable storeEndedChanged_;
  std::thread storeThread_;

  mutable std::mutex viewMutex_;
  std::shared_ptr<const std::string> onlineTable_;
  std::shared_ptr<const std::string> page_;
  std::shared_ptr<const std::vector<Entry>> best_;
};

}  // namespace hiscore
