// The stored hiscore entries behind one interface with two engines: an SQLite file (the embedded
// default) and a PostgreSQL database that many servers share. Both keep the same schema history,
// the same duplicate rule and the same order; an entry whose insert returned is durable.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/hiscore_validation.h"
#include "server/views.h"

namespace hiscore {

// The newest schema this program knows; a database that reports a newer one is refused.
inline constexpr int kSchemaVersion = 3;
// One engine's SQL for each step of the schema history, step i bringing version i to i + 1.
using SchemaSteps = std::array<const char*, kSchemaVersion>;

class HiscoreStore {
 public:
  virtual ~HiscoreStore() = default;

  enum class InsertResult { Stored, AlreadyStored, Failed };
  // Stores `rows` in one transaction, so with one disk sync for them all: a result for each row,
  // every one Failed when the transaction could not be committed. Rows are unique by (name,
  // score): a row already stored is kept once. Like every call here, not thread-safe: one
  // caller at a time.
  virtual std::vector<InsertResult> Insert(const std::vector<Row>& rows) = 0;

  // The entries' version, kept in the database and raised by every transaction that stores a
  // row, whichever process commits it: entries read after this call are at least as new as the
  // number says, so views read after an equal number are current. nullopt when the database
  // cannot be reached.
  virtual std::optional<std::int64_t> DataVersion() = 0;

  // The best `count` entries: highest score first, equal scores in the order they arrived.
  // Empty with `ok` false when the database cannot be read.
  virtual std::vector<Entry> Best(int count, bool& ok) = 0;

  // Every entry in the order they arrived.
  virtual std::vector<Entry> All(bool& ok) = 0;

  const std::string& LastError() const { return lastError_; }

  // Bounds each later call's wait on the database (for a lock another process holds, or for a
  // server that does not answer); such a call fails when its time is up.
  void SetCallLimit(std::chrono::steady_clock::duration limit) { callLimit_ = limit; }
  // Makes the call under way, and every later one, give up at once. From any thread.
  virtual void Interrupt() { interrupted_ = true; }

 protected:
  enum class Migration { Done, Failed, TooNew };
  // Brings the schema to kSchemaVersion in one transaction opened with `begin` (which must also
  // keep other servers from migrating at the same time).
  Migration Migrate(const char* begin, const SchemaSteps& steps);

  // Runs `sql`; false with lastError_ set when it fails.
  virtual bool Execute(const std::string& sql) = 0;
  // The single number `sql` selects.
  virtual std::optional<std::int64_t> SelectNumber(const std::string& sql) = 0;

  std::string lastError_;
  std::chrono::steady_clock::duration callLimit_ = std::chrono::seconds(5);
  std::atomic<bool> interrupted_{false};
};

struct OpenedStore {
  std::unique_ptr<HiscoreStore> store;
  std::string error;         // why there is no store
  bool unreachable = false;  // the database may come back: worth waiting for
};

// `where` is a libpq URI (postgresql://USER@HOST:PORT/DBNAME) or else an SQLite file path,
// created when missing.
OpenedStore OpenStore(const std::string& where);

bool IsPostgresUri(std::string_view where);

}  // namespace hiscore
