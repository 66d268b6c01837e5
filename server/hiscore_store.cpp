// What the two storage engines share: the choice between them and the schema history's driver.
#include "server/hiscore_store.h"

#include "server/postgres_store.h"
#include "server/sqlite_store.h"

namespace hiscore {

bool IsPostgresUri(std::string_view where) {
  return where.starts_with("postgresql://") || where.starts_with("postgres://");
}

OpenedStore OpenStore(const std::string& where) {
  return IsPostgresUri(where) ? PostgresStore::Open(where) : SqliteStore::Open(where);
}

// Every step runs inside the one transaction that `begin` opened, so a failure anywhere rolls back
// to the old schema. For example, a stored version of 1 with kSchemaVersion 3 runs steps[1] and
// steps[2], then records 3.
HiscoreStore::Migration HiscoreStore::Migrate(const char* begin, const SchemaSteps& steps) {
  if (!Execute(begin)) return Migration::Failed;
  // ROLLBACK can overwrite lastError_, so the first error is saved and put back. Whether the
  // rollback itself succeeds is ignored.
  const auto fail = [this] {
    const std::string error = lastError_;
    Execute("ROLLBACK");
    lastError_ = error;
    return Migration::Failed;
  };
  if (!Execute("CREATE TABLE IF NOT EXISTS schema_version(version INTEGER NOT NULL)")) return fail();
  const std::optional<std::int64_t> found = SelectNumber("SELECT COALESCE(MAX(version), 0) FROM schema_version");
  if (!found) return fail();
  // A newer schema is left untouched. The rollback's error is replaced by the version explanation.
  if (*found > kSchemaVersion) {
    Execute("ROLLBACK");
    lastError_ = "the database's schema is version " + std::to_string(*found) +
                 ", newer than this zorvik-hiscore knows (" + std::to_string(kSchemaVersion) +
                 "); run a newer zorvik-hiscore";
    return Migration::TooNew;
  }
  // An up-to-date schema only needs the transaction ended.
  if (*found == kSchemaVersion) return Execute("COMMIT") ? Migration::Done : fail();
  for (auto step = static_cast<std::size_t>(*found); step < steps.size(); ++step) {
    if (!Execute(steps[step])) return fail();
  }
  // schema_version keeps a single row: old rows go before the new number is inserted. COMMIT makes
  // the steps and the number durable together.
  if (!Execute("DELETE FROM schema_version") ||
      !Execute("INSERT INTO schema_version(version) VALUES(" + std::to_string(kSchemaVersion) + ")") ||
      !Execute("COMMIT")) {
    return fail();
  }
  return Migration::Done;
}

}  // namespace hiscore
