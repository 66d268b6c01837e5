// The write path and the cached views of the hiscore server.
#include "server/hiscore_service.h"

#include <cstdio>

#include "server/hiscore_table.h"
#include "server/hiscore_validation.h"

namespace hiscore {

HiscoreService::HiscoreService(HiscoreStore& store, int writesPerMinute)
    : store_(store), limiter_(writesPerMinute) {}

bool HiscoreService::Refresh() {
  std::lock_guard lock(storeMutex_);
  return RefreshLocked();
}

bool HiscoreService::RefreshLocked() {
  bool ok = false;
  std::vector<Entry> best = store_.Best(kPageTableSize, ok);
  if (!ok) {
    std::fprintf(stderr, "zorvik-hiscore: %s\n", store_.LastError().c_str());
    return false;
  }
  auto page = std::make_shared<const std::string>(FormatPage(best));
  if (best.size() > kOnlineTableSize) best.resize(kOnlineTableSize);
  auto table = std::make_shared<const std::string>(FormatOnlineTable(best));
  std::lock_guard lock(viewMutex_);
  onlineTable_ = std::move(table);
  page_ = std::move(page);
  return true;
}

std::shared_ptr<const std::string> HiscoreService::OnlineTable() const {
  std::lock_guard lock(viewMutex_);
  return onlineTable_;
}

std::shared_ptr<const std::string> HiscoreService::Page() const {
  std::lock_guard lock(viewMutex_);
  return page_;
}

Reply HiscoreService::Write(std::string_view query, const std::string& client, RateLimiter::Clock::time_point now) {
  if (!limiter_.Allow(client, now)) return {429, "too many writes from this address; try again later\n"};
  const RowCheck check = CheckWriteQuery(query);
  if (!check.row) return {400, check.reason + "\n"};

  std::lock_guard lock(storeMutex_);
  switch (store_.Insert(*check.row)) {
    case HiscoreStore::InsertResult::Stored:
      RefreshLocked();
      return {200, "ok\n"};
    case HiscoreStore::InsertResult::AlreadyStored:
      return {200, "ok\n"};
    case HiscoreStore::InsertResult::Failed:
      break;
  }
  std::fprintf(stderr, "zorvik-hiscore: %s\n", store_.LastError().c_str());
  return {503, "the score could not be stored; try again later\n"};
}

void HiscoreService::HoldWrites() { storeMutex_.lock(); }

}  // namespace hiscore
