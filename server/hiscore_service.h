// What the server answers, apart from HTTP: the views of the best entries and the write path (rate
// limit, validation, storage), each on a thread and a database connection of its own. The store
// thread commits the rows that arrive together in one transaction with one disk sync, each writer
// answered once its row is on disk. The view thread answers reads: each batch of them once it has
// asked the database for the entries' version, after they came, and renewed the views when it
// changed; so a read holds every row acknowledged before it, by this server or any other sharing
// the database. A view connection that does not answer within its short call limit leaves the
// views as they were, and the reads are answered from them. Nothing here waits on the database
// but those two threads: a write given up on (its deadline passed, its client left) is dropped
// from the queue when it was not yet sent, and the number of writes waiting is bounded.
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

// The best entries as of one reading of the database, in each form the server answers with.
struct Views {
  std::string onlineTable;
  std::string page;
  std::vector<Entry> best;  // the entries the page shows, best first
};

class HiscoreService {
 public:
  using Done = std::function<void(const Reply&)>;
  using ViewsDone = std::function<void(const Views&)>;

  // `store` takes the writes and `viewStore`, a second connection to the same database, the
  // reads. At most `maxWaiting` writes wait for the database at once.
  HiscoreService(HiscoreStore& store, HiscoreStore& viewStore, int writesPerMinute, std::size_t maxWaiting = 1024);
  ~HiscoreService();  // Stop without a time limit
  HiscoreService(const HiscoreService&) = delete;
  HiscoreService& operator=(const HiscoreService&) = delete;

  // Reads the views and starts the threads; false when the database cannot be read.
  bool Start();
  // Stores the rows still queued, answers them and the reads, and ends the threads, giving the
  // database at most `limit`: then the calls under way are interrupted. False when a thread is
  // still stuck in the database after that (a frozen disk): it is left behind, and the stores
  // must outlive it.
  bool Stop(std::chrono::steady_clock::duration limit = std::chrono::steady_clock::duration::max());

  // Calls `done` on the view thread with views at least as new as the database was when Read
  // was called (or the last ones, when the database does not answer in time).
  void Read(ViewsDone done);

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
  // What one connection last logged about the database: empty while it answers.
  struct Health {
    std::string reported;
  };
  void StoreLoop();
  void ViewLoop();
  void Commit(std::vector<Pending>& batch);
  // Reads the version and, when it changed, the views; false when the database did not answer.
  bool RenewViews();
  // Logs a failure when the database has just become unusable for `store`, or what it fails
  // with changed, and its return; not every failed call, which while it is away would be many a
  // second.
  static void ReportHealth(Health& health, const HiscoreStore& store, bool ok);

  HiscoreStore& store_;
  HiscoreStore& viewStore_;
  RateLimiter limiter_;
  Health storeHealth_;
  Health viewHealth_;
  std::optional<std::int64_t> viewsVersion_;  // of the views, on the view thread

  std::mutex queueMutex_;
  std::condition_variable queueChanged_;
  std::vector<Pending> queue_;
  std::size_t inFlight_ = 0;  // rows of the transaction under way
  const std::size_t maxWaiting_;
  std::condition_variable readsChanged_;
  std::vector<ViewsDone> reads_;
  bool viewEnded_ = false;  // later reads are answered from the views as they are
  bool stopping_ = false;
  int running_ = 0;  // threads not yet ended
  std::condition_variable threadEnded_;
  std::thread storeThread_;
  std::thread viewThread_;

  mutable std::mutex viewMutex_;
  std::shared_ptr<const Views> views_;
};

}  // namespace hiscore
