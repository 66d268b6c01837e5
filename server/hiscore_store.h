// The stored hiscore entries in one SQLite database: WAL journal and full syncs, so an entry
// whose insert returned has reached the disk.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/hiscore_table.h"
#include "server/hiscore_validation.h"

struct sqlite3;
struct sqlite3_stmt;

namespace hiscore {

class HiscoreStore {
 public:
  // Opens or creates the database at `path`; nullptr with `error` set when that fails.
  static std::unique_ptr<HiscoreStore> Open(const std::string& path, std::string& error);
  ~HiscoreStore();
  HiscoreStore(const HiscoreStore&) = delete;
  HiscoreStore& operator=(const HiscoreStore&) = delete;

  enum class InsertResult { Stored, AlreadyStored, Failed };
  // Stores `rows` in one transaction, so with one disk sync for them all: a result for each row,
  // every one Failed when the transaction could not be committed. Like every call here, not
  // thread-safe: one caller at a time.
  std::vector<InsertResult> Insert(const std::vector<Row>& rows);

  // A number that changes whenever another connection to the database (another process, say)
  // has committed since it was last asked; nullopt when the database cannot be read.
  std::optional<std::int64_t> DataVersion();

  // The best `count` entries: highest score first, equal scores in the order they arrived.
  // Empty with `ok` false when the database cannot be read.
  std::vector<Entry> Best(int count, bool& ok);

  // Every entry in the order they arrived.
  std::vector<Entry> All(bool& ok);

  const std::string& LastError() const { return lastError_; }

 private:
  explicit HiscoreStore(sqlite3* db);
  bool Prepare();
  std::vector<Entry> ReadEntries(sqlite3_stmt* statement, bool& ok);
  void RecordError(std::string_view what);
  void RollBack();

  sqlite3* db_;
  sqlite3_stmt* insert_ = nullptr;
  sqlite3_stmt* best_ = nullptr;
  sqlite3_stmt* all_ = nullptr;
  sqlite3_stmt* dataVersion_ = nullptr;
  std::string lastError_;
};

}  // namespace hiscore
