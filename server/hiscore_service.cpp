// The write path with its group commit on the store thread, and the views of the hiscore server
// renewed for the reads on the view thread.
#include "server/hiscore_service.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "server/hiscore_validation.h"
#include "server/views.h"

namespace hiscore {
namespace {

// How often the view thread asks for the version when no read comes: the log hears of a database
// that went away, and the views are ready when the next read comes.
constexpr auto kIdleCheck = std::chrono::seconds(1);

void LogStoreLine(const std::string& line) { std::fprintf(stderr, "zorvik-hiscore: %s\n", line.c_str()); }

}  // namespace

const Reply HiscoreService::kUnavailable{503, "the score could not be stored; try again later\n"};

HiscoreService::HiscoreService(HiscoreStore& store, HiscoreStore& viewStore, int writesPerMinute,
                               std::size_t maxWaiting)
    : store_(store), viewStore_(viewStore), limiter_(writesPerMinute), maxWaiting_(maxWaiting) {}

HiscoreService::~HiscoreService() { Stop(); }

bool HiscoreService::Start() {
  if (!RenewViews()) return false;
  running_ = 2;
  const auto ended = [this] {
    std::lock_guard lock(queueMutex_);
    --running_;
    threadEnded_.notify_all();
  };
  storeThread_ = std::thread([this, ended] {
    StoreLoop();
    ended();
  });
  viewThread_ = std::thread([this, ended] {
    ViewLoop();
    ended();
  });
  return true;
}

bool HiscoreService::Stop(std::chrono::steady_clock::duration limit) {
  if (!storeThread_.joinable()) return true;
  std::unique_lock lock(queueMutex_);
  stopping_ = true;
  queueChanged_.notify_all();
  readsChanged_.notify_all();
  const auto ended = [this] { return running_ == 0; };
  if (limit == std::chrono::steady_clock::duration::max()) {
    threadEnded_.wait(lock, ended);
  } else if (!threadEnded_.wait_for(lock, limit / 2, ended)) {
    // The database has not answered in half the time: what it is doing is given up.
    store_.Interrupt();
    viewStore_.Interrupt();
    if (!threadEnded_.wait_for(lock, limit - limit / 2, ended)) {
      storeThread_.detach();
      viewThread_.detach();
      return false;
    }
  }
  lock.unlock();
  storeThread_.join();
  viewThread_.join();
  return true;
}

void HiscoreService::ReportHealth(Health& health, const HiscoreStore& store, bool ok) {
  if (ok) {
    if (!health.reported.empty()) LogStoreLine("the database answers again");
    health.reported.clear();
  } else if (store.LastError() != health.reported) {
    health.reported = store.LastError();
    LogStoreLine(health.reported);
  }
}

bool HiscoreService::RenewViews() {
  // The version first: entries read after it are at least that new, so equal versions later
  // mean that nothing was stored since the views were read.
  const std::optional<std::int64_t> version = viewStore_.DataVersion();
  if (version && version == viewsVersion_) {
    ReportHealth(viewHealth_, viewStore_, true);
    return true;
  }
  bool ok = false;
  std::vector<Entry> best;
  if (version) best = viewStore_.Best(kPageTableSize, ok);
  ReportHealth(viewHealth_, viewStore_, ok);
  if (!ok) return false;
  auto views = std::make_shared<Views>();
  views->page = FormatPage(best);
  const std::vector<Entry> top(best.begin(), best.begin() + std::min<std::ptrdiff_t>(best.size(), kOnlineTableSize));
  views->onlineTable = FormatOnlineTable(top);
  views->best = std::move(best);
  viewsVersion_ = version;
  std::lock_guard lock(viewMutex_);
  views_ = std::move(views);
  return true;
}

void HiscoreService::Read(ViewsDone done) {
  {
    std::lock_guard lock(queueMutex_);
    if (!viewEnded_) {
      reads_.push_back(std::move(done));
      readsChanged_.notify_one();
      return;
    }
  }
  // Stopped: nobody asks the database any more.
  std::shared_ptr<const Views> views;
  {
    std::lock_guard lock(viewMutex_);
    views = views_;
  }
  done(*views);
}

void HiscoreService::ViewLoop() {
  std::unique_lock lock(queueMutex_);
  for (;;) {
    readsChanged_.wait_for(lock, kIdleCheck, [this] { return stopping_ || !reads_.empty(); });
    // The reads that came while the last version was asked for wait for the next one.
    std::vector<ViewsDone> batch;
    batch.swap(reads_);
    const bool stop = stopping_;
    lock.unlock();
    if (!stop || !batch.empty()) RenewViews();
    std::shared_ptr<const Views> views;
    {
      std::lock_guard viewLock(viewMutex_);
      views = views_;
    }
    for (const ViewsDone& done : batch) done(*views);
    lock.lock();
    if (stop && reads_.empty()) {
      viewEnded_ = true;
      return;
    }
  }
}

std::optional<Reply> HiscoreService::Write(std::string_view query, const std::string& client,
                                           RateLimiter::Clock::time_point now, std::uint64_t ticket, Done done) {
  if (!limiter_.Allow(client, now)) return Reply{429, "too many writes from this address; try again later\n"};
  RowCheck check = CheckWriteQuery(query);
  if (!check.row) return Reply{400, check.reason + "\n"};
  {
    std::lock_guard lock(queueMutex_);
    if (queue_.size() + inFlight_ >= maxWaiting_) return kUnavailable;
    queue_.push_back({std::move(*check.row), ticket, std::move(done)});
  }
  queueChanged_.notify_one();
  return std::nullopt;
}

void HiscoreService::Abandon(std::uint64_t ticket) {
  std::lock_guard lock(queueMutex_);
  const auto found =
      std::find_if(queue_.begin(), queue_.end(), [ticket](const Pending& pending) { return pending.ticket == ticket; });
  if (found != queue_.end()) queue_.erase(found);
}

void HiscoreService::StoreLoop() {
  std::unique_lock lock(queueMutex_);
  for (;;) {
    queueChanged_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    // Everything queued while the last transaction was being synced goes into the next one.
    std::vector<Pending> batch;
    batch.swap(queue_);
    inFlight_ = batch.size();
    const bool stop = stopping_ && batch.empty();
    lock.unlock();
    if (stop) return;
    Commit(batch);
    lock.lock();
    inFlight_ = 0;
  }
}

void HiscoreService::Commit(std::vector<Pending>& batch) {
  std::vector<Row> rows;
  rows.reserve(batch.size());
  for (const Pending& pending : batch) rows.push_back(pending.row);
  const std::vector<HiscoreStore::InsertResult> results = store_.Insert(rows);
  bool failed = false;
  for (const auto result : results) failed = failed || result == HiscoreStore::InsertResult::Failed;
  ReportHealth(storeHealth_, store_, !failed);
  const Reply ok{200, "ok\n"};
  for (std::size_t i = 0; i < batch.size(); ++i) {
    batch[i].done(results[i] == HiscoreStore::InsertResult::Failed ? kUnavailable : ok);
  }
}

}  // namespace hiscore
