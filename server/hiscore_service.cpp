// The write path, the group commit on the store thread and the cached views of the hiscore server.
#include "server/hiscore_service.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "server/hiscore_table.h"
#include "server/hiscore_validation.h"

namespace hiscore {
namespace {

// How often the store thread asks whether another process has written: views at most this old,
// plus the time to read them.
constexpr auto kFreshnessCheck = std::chrono::milliseconds(250);

void LogStoreLine(const std::string& line) { std::fprintf(stderr, "zorvik-hiscore: %s\n", line.c_str()); }

}  // namespace

const Reply HiscoreService::kUnavailable{503, "the score could not be stored; try again later\n"};

HiscoreService::HiscoreService(HiscoreStore& store, int writesPerMinute, std::size_t maxWaiting)
    : store_(store), limiter_(writesPerMinute), maxWaiting_(maxWaiting) {}

HiscoreService::~HiscoreService() { Stop(); }

bool HiscoreService::Start() {
  const std::optional<std::int64_t> version = store_.DataVersion();
  if (!version || !RefreshViews()) return false;
  dataVersion_ = *version;
  storeThread_ = std::thread([this] {
    StoreLoop();
    std::lock_guard lock(queueMutex_);
    storeEnded_ = true;
    storeEndedChanged_.notify_all();
  });
  return true;
}

bool HiscoreService::Stop(std::chrono::steady_clock::duration limit) {
  if (!storeThread_.joinable()) return true;
  std::unique_lock lock(queueMutex_);
  stopping_ = true;
  queueChanged_.notify_all();
  const auto ended = [this] { return storeEnded_; };
  if (limit == std::chrono::steady_clock::duration::max()) {
    storeEndedChanged_.wait(lock, ended);
  } else if (!storeEndedChanged_.wait_for(lock, limit / 2, ended)) {
    // The database has not answered in half the time: what it is doing is given up.
    store_.Interrupt();
    if (!storeEndedChanged_.wait_for(lock, limit - limit / 2, ended)) {
      storeThread_.detach();
      return false;
    }
  }
  lock.unlock();
  storeThread_.join();
  return true;
}

void HiscoreService::ReportHealth(bool ok) {
  if (ok) {
    if (!reportedError_.empty()) LogStoreLine("the database answers again");
    reportedError_.clear();
  } else if (store_.LastError() != reportedError_) {
    reportedError_ = store_.LastError();
    LogStoreLine(reportedError_);
  }
}

bool HiscoreService::RefreshViews() {
  bool ok = false;
  auto best = std::make_shared<const std::vector<Entry>>(store_.Best(kPageTableSize, ok));
  ReportHealth(ok);
  if (!ok) return false;
  auto page = std::make_shared<const std::string>(FormatPage(*best));
  const std::vector<Entry> top(best->begin(), best->begin() + std::min<std::ptrdiff_t>(best->size(), kOnlineTableSize));
  auto table = std::make_shared<const std::string>(FormatOnlineTable(top));
  std::lock_guard lock(viewMutex_);
  onlineTable_ = std::move(table);
  page_ = std::move(page);
  best_ = std::move(best);
  return true;
}

std::shared_ptr<const std::vector<Entry>> HiscoreService::Best() const {
  std::lock_guard lock(viewMutex_);
  return best_;
}

std::shared_ptr<const std::string> HiscoreService::OnlineTable() const {
  std::lock_guard lock(viewMutex_);
  return onlineTable_;
}

std::shared_ptr<const std::string> HiscoreService::Page() const {
  std::lock_guard lock(viewMutex_);
  return page_;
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
  auto nextCheck = std::chrono::steady_clock::now() + kFreshnessCheck;
  std::unique_lock lock(queueMutex_);
  for (;;) {
    queueChanged_.wait_until(lock, nextCheck, [this] { return stopping_ || !queue_.empty(); });
    // Everything queued while the last transaction was being synced goes into the next one.
    std::vector<Pending> batch;
    batch.swap(queue_);
    inFlight_ = batch.size();
    const bool stop = stopping_ && batch.empty();
    lock.unlock();
    if (!batch.empty()) Commit(batch);
    if (stop) return;
    if (!batch.empty()) {
      lock.lock();
      inFlight_ = 0;
      lock.unlock();
    }
    if (std::chrono::steady_clock::now() >= nextCheck) {
      // Own commits leave the data version as it is; they renewed the views already.
      const std::optional<std::int64_t> version = store_.DataVersion();
      if (version && *version != dataVersion_ && RefreshViews()) dataVersion_ = *version;
      if (!version) ReportHealth(false);
      nextCheck = std::chrono::steady_clock::now() + kFreshnessCheck;
    }
    lock.lock();
  }
}

void HiscoreService::Commit(std::vector<Pending>& batch) {
  std::vector<Row> rows;
  rows.reserve(batch.size());
  for (const Pending& pending : batch) rows.push_back(pending.row);
  const std::vector<HiscoreStore::InsertResult> results = store_.Insert(rows);
  bool stored = false;
  bool failed = false;
  for (const auto result : results) {
    stored = stored || result == HiscoreStore::InsertResult::Stored;
    failed = failed || result == HiscoreStore::InsertResult::Failed;
  }
  if (failed) ReportHealth(false);
  // The views show a row before its writer hears that it is stored.
  if (stored) RefreshViews();
  const Reply ok{200, "ok\n"};
  for (std::size_t i = 0; i < batch.size(); ++i) {
    batch[i].done(results[i] == HiscoreStore::InsertResult::Failed ? kUnavailable : ok);
  }
}

}  // namespace hiscore
