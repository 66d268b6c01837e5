// The entries in one SQLite file: WAL journal and full syncs, so an entry whose insert returned
// has reached the disk. The embedded default for a single server (or several on one machine).
#pragma once

#include "server/hiscore_store.h"

struct sqlite3;
struct sqlite3_stmt;

namespace hiscore {

class SqliteStore final : public HiscoreStore {
 public:
  // Opens or creates the database at `path`.
  static OpenedStore Open(const std::string& path);
  ~SqliteStore() override;
  SqliteStore(const SqliteStore&) = delete;
  SqliteStore& operator=(const SqliteStore&) = delete;

  std::vector<InsertResult> Insert(const std::vector<Row>& rows) override;
  std::optional<std::int64_t> DataVersion() override;
  std::vector<Entry> Best(int count, bool& ok) override;
  std::vector<Entry> All(bool& ok) override;
  void Interrupt() override;

 private:
  explicit SqliteStore(sqlite3* db);
  Migration Prepare();
  bool Execute(const std::string& sql) override;
  std::optional<std::int64_t> SelectNumber(const std::string& sql) override;
  std::vector<Entry> ReadEntries(sqlite3_stmt* statement, bool& ok);
  void RecordError(std::string_view what);
  void RollBack();
  // Starts the time a call may wait for another process's lock.
  void BeginCall() { callStart_ = std::chrono::steady_clock::now(); }
  static int Busy(void* self, int attempts);

  sqlite3* db_;
  sqlite3_stmt* insert_ = nullptr;
  sqlite3_stmt* best_ = nullptr;
  sqlite3_stmt* all_ = nullptr;
  sqlite3_stmt* bumpVersion_ = nullptr;
  sqlite3_stmt* dataVersion_ = nullptr;
  std::chrono::steady_clock::time_point callStart_ = std::chrono::steady_clock::now();
};

}  // namespace hiscore
