// SQLite storage of the entries. Rows are unique by (name, score), so a row the game resends is
// kept once; ids grow with arrival and order equal scores; a transaction that stores a row raises
// the entries' version.
#include "server/sqlite_store.h"

#include <sqlite3.h>

#include <algorithm>
#include <thread>

namespace hiscore {
namespace {

// A lock held by another process is tried again after this long, growing to the longest step.
constexpr auto kFirstBusyStep = std::chrono::milliseconds(1);
// Busy multiplies the first step by the attempt number plus one, so the waits grow 1, 2, 3 ms and
// reach this cap at the twentieth try.
constexpr auto kLongestBusyStep = std::chrono::milliseconds(20);

// Version 1 is the table that databases made before the schema had a version already hold;
// their entries have no time of storing.
constexpr SchemaSteps kSchemaSteps = {
    "CREATE TABLE IF NOT EXISTS entries("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " name TEXT NOT NULL,"
    " score INTEGER NOT NULL,"
    " UNIQUE(name, score));"
    "CREATE INDEX IF NOT EXISTS entries_by_rank ON entries(score DESC, id);",
    "ALTER TABLE entries ADD COLUMN stored_at INTEGER",
    "CREATE TABLE entries_version(version INTEGER NOT NULL);"
    "INSERT INTO entries_version(version) VALUES(0);",
};

}  // namespace

// The store owns db from here on and the destructor closes it, which is why Open wraps the handle
// before it checks whether opening worked.
SqliteStore::SqliteStore(sqlite3* db) : db_(db) {}

// Statements are finalized before the close because SQLite will not close a connection that still
// holds them; finalizing one that was never prepared (still null) does nothing.
SqliteStore::~SqliteStore() {
  sqlite3_finalize(insert_);
  sqlite3_finalize(best_);
  sqlite3_finalize(all_);
  sqlite3_finalize(bumpVersion_);
  sqlite3_finalize(dataVersion_);
  sqlite3_close(db_);
}

OpenedStore SqliteStore::Open(const std::string& path) {
  sqlite3* db = nullptr;
  // NOMUTEX drops SQLite's per-connection lock, so the connection must not be used by two threads
  // at once.
  const int opened =
      sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  std::unique_ptr<SqliteStore> store(new SqliteStore(db));
  OpenedStore result;
  if (opened != SQLITE_OK) {
    result.error = "cannot open database " + path + ": " + sqlite3_errmsg(db);
    return result;
  }
  // The handler is set before Prepare so the migration's wait for another server's lock is bounded
  // too. Its budget runs from construction, because that is where callStart_ is set.
  sqlite3_busy_handler(db, &SqliteStore::Busy, store.get());
  const Migration prepared = store->Prepare();
  if (prepared == Migration::TooNew) {
    result.error = path + ": " + store->lastError_;
  } else if (prepared == Migration::Failed) {
    result.error = "cannot use database " + path + ": " + store->lastError_;
  } else {
    result.store = std::move(store);
  }
  return result;
}

bool SqliteStore::Execute(const std::string& sql) {
  BeginCall();
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK) return true;
  RecordError("schema");
  return false;
}

// Returns the first column of the first row. A failed prepare or an empty result gives nullopt
// with the error recorded.
std::optional<std::int64_t> SqliteStore::SelectNumber(const std::string& sql) {
  sqlite3_stmt* statement = nullptr;
  std::optional<std::int64_t> number;
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
      sqlite3_step(statement) == SQLITE_ROW) {
    number = sqlite3_column_int64(statement, 0);
  } else {
    RecordError("schema");
  }
  sqlite3_finalize(statement);
  return number;
}

// The steps run in this order because the prepared statements name stored_at and entries_version,
// which only the later schema steps create; preparing them before Migrate would fail on a
// version-1 database.
HiscoreStore::Migration SqliteStore::Prepare() {
  // The journal mode answers with the mode in force; anything but WAL (a file system that cannot
  // share memory, say) would lose the durability this store promises.
  sqlite3_stmt* mode = nullptr;
  if (sqlite3_prepare_v2(db_, "PRAGMA journal_mode=WAL", -1, &mode, nullptr) != SQLITE_OK) {
    RecordError("journal mode");
    return Migration::Failed;
  }
  const bool wal = sqlite3_step(mode) == SQLITE_ROW &&
                   std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(mode, 0))) == "wal";
  sqlite3_finalize(mode);
  if (!wal) {
    RecordError("WAL journal not available");
    return Migration::Failed;
  }
  // In WAL mode FULL syncs the log at each commit, which is what lets a returned Insert count as
  // on disk.
  if (sqlite3_exec(db_, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr) != SQLITE_OK) {
    RecordError("synchronous");
    return Migration::Failed;
  }
  // IMMEDIATE: a second server starting on the same file waits for the first one's migration.
  const Migration migrated = Migrate("BEGIN IMMEDIATE", kSchemaSteps);
  if (migrated != Migration::Done) return migrated;
  // INSERT OR IGNORE turns a repeated (name, score) into zero changes rather than an error. best_
  // breaks score ties by the lower id, which is the earlier arrival, and COALESCE gives 0 for rows
  // without a storing time.
  if (sqlite3_prepare_v2(db_,
                         "INSERT OR IGNORE INTO entries(name, score, stored_at)"
                         " VALUES(?1, ?2, CAST(strftime('%s', 'now') AS INTEGER))",
                         -1, &insert_, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(db_,
                         "SELECT id, name, score, COALESCE(stored_at, 0) FROM entries"
                         " ORDER BY score DESC, id LIMIT ?1",
                         -1, &best_, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(db_, "SELECT id, name, score, COALESCE(stored_at, 0) FROM entries ORDER BY id", -1, &all_,
                         nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(db_, "UPDATE entries_version SET version = version + 1", -1, &bumpVersion_, nullptr) !=
          SQLITE_OK ||
      sqlite3_prepare_v2(db_, "SELECT version FROM entries_version", -1, &dataVersion_, nullptr) != SQLITE_OK) {
    RecordError("statements");
    return Migration::Failed;
  }
  return Migration::Done;
}

// Returning 0 makes the waiting SQLite call fail as busy, and 1 makes it try again. Each sleep is
// the growing step cut to what is left of callLimit_: at attempt 4 the step is 5 ms, but with 3 ms
// left it sleeps 3 ms, so a call never waits past its limit.
int SqliteStore::Busy(void* self, int attempts) {
  auto& store = *static_cast<SqliteStore*>(self);
  const auto now = std::chrono::steady_clock::now();
  if (store.interrupted_ || now - store.callStart_ >= store.callLimit_) return 0;
  const auto step = std::min<std::chrono::steady_clock::duration>(
      std::min<std::chrono::steady_clock::duration>(kFirstBusyStep * (attempts + 1), kLongestBusyStep),
      store.callLimit_ - (now - store.callStart_));
  std::this_thread::sleep_for(step);
  return 1;
}

void SqliteStore::Interrupt() {
  HiscoreStore::Interrupt();
  // sqlite3_interrupt stops a statement that is already running, while Busy, which checks
  // interrupted_, stops one still waiting for a lock.
  sqlite3_interrupt(db_);
}

// Reads sqlite3_errmsg, which describes the most recent failing call, so every error path calls
// this before RollBack.
void SqliteStore::RecordError(std::string_view what) { lastError_ = std::string(what) + ": " + sqlite3_errmsg(db_); }

void SqliteStore::RollBack() { sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr); }

// All or nothing: any failure rolls back and marks every row Failed. A row repeated within one
// batch gives Stored, then AlreadyStored. An empty batch commits an empty transaction, returns an
// empty vector and leaves the version alone.
std::vector<HiscoreStore::InsertResult> SqliteStore::Insert(const std::vector<Row>& rows) {
  const std::vector<InsertResult> failed(rows.size(), InsertResult::Failed);
  BeginCall();
  if (interrupted_) {
    lastError_ = "begin: interrupted";
    return failed;
  }
  // IMMEDIATE takes the write lock at once (waiting for another writer up to the busy time-out)
  // rather than failing at the first insert when another process writes too.
  if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
    RecordError("begin");
    return failed;
  }
  std::vector<InsertResult> results;
  bool stored = false;
  for (const Row& row : rows) {
    sqlite3_bind_text(insert_, 1, row.name.data(), static_cast<int>(row.name.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(insert_, 2, row.score);
    const int stepped = sqlite3_step(insert_);
    // Reset before the check so the statement can run again on the next row or call, whatever this
    // step returned.
    sqlite3_reset(insert_);
    if (stepped != SQLITE_DONE) {
      RecordError("insert");
      RollBack();
      return failed;
    }
    // The count is 1 for a new row and 0 when OR IGNORE met an existing (name, score).
    const bool inserted = sqlite3_changes(db_) == 1;
    stored = stored || inserted;
    results.push_back(inserted ? InsertResult::Stored : InsertResult::AlreadyStored);
  }
  // The version rises once per transaction that stored anything, and inside that transaction, so a
  // reader sees the new rows and the new version together.
  if (stored) {
    const int bumped = sqlite3_step(bumpVersion_);
    sqlite3_reset(bumpVersion_);
    if (bumped != SQLITE_DONE) {
      RecordError("version");
      RollBack();
      return failed;
    }
  }
  if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    RecordError("commit");
    RollBack();
    return failed;
  }
  return results;
}

std::optional<std::int64_t> SqliteStore::DataVersion() {
  BeginCall();
  const int stepped = sqlite3_step(dataVersion_);
  // Read before the reset, which drops the row; after a failed step the value is discarded.
  const std::int64_t version = sqlite3_column_int64(dataVersion_, 0);
  sqlite3_reset(dataVersion_);
  if (stepped != SQLITE_ROW) {
    RecordError("version");
    return std::nullopt;
  }
  return version;
}

// Expects the columns id, name, score and stored_at in that order. A failure partway through
// clears the rows already read, so ok false always comes with an empty vector. The reset lets the
// statement be stepped again.
std::vector<Entry> SqliteStore::ReadEntries(sqlite3_stmt* statement, bool& ok) {
  std::vector<Entry> entries;
  int stepped;
  while ((stepped = sqlite3_step(statement)) == SQLITE_ROW) {
    const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(statement, 1));
    entries.push_back(Entry{sqlite3_column_int64(statement, 0), name ? std::string(name) : std::string(),
                            sqlite3_column_int64(statement, 2), sqlite3_column_int64(statement, 3)});
  }
  sqlite3_reset(statement);
  ok = stepped == SQLITE_DONE;
  if (!ok) {
    RecordError("read");
    entries.clear();
  }
  return entries;
}

std::vector<Entry> SqliteStore::Best(int count, bool& ok) {
  BeginCall();
  // A new binding replaces the last call's count, and SQLite treats a negative LIMIT as no limit.
  sqlite3_bind_int(best_, 1, count);
  return ReadEntries(best_, ok);
}

std::vector<Entry> SqliteStore::All(bool& ok) {
  BeginCall();
  return ReadEntries(all_, ok);
}

}  // namespace hiscore
