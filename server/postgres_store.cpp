// PostgreSQL storage of the entries. The same rules as the SQLite file: rows unique by (name,
// score), ids from one sequence ordering equal scores, a transaction per batch of rows (and with
// synchronous_commit, one WAL flush). Every wait on the database is bounded: the connection
// attempt, each statement, and a peer that stops answering.
#include "server/postgres_store.h"

#include <libpq-fe.h>

#include <cstdlib>

namespace hiscore {
namespace {

constexpr const char* kChannel = "zorvik_hiscore_entries";
constexpr auto kReconnectInterval = std::chrono::seconds(1);
// Taken by every server migrating the schema, so that two starting at once take turns.
constexpr const char* kBeginMigration = "BEGIN; DO $$BEGIN PERFORM pg_advisory_xact_lock(7426019); END$$";

constexpr SchemaSteps kSchemaSteps = {
    "CREATE TABLE entries("
    " id BIGSERIAL PRIMARY KEY,"
    " name TEXT NOT NULL,"
    " score BIGINT NOT NULL,"
    " UNIQUE(name, score));"
    "CREATE INDEX entries_by_rank ON entries(score DESC, id)",
    "ALTER TABLE entries ADD COLUMN stored_at TIMESTAMPTZ DEFAULT now()",
};

constexpr const char* kEntryColumns = "id, name, score, COALESCE(EXTRACT(EPOCH FROM stored_at)::BIGINT, 0)";

std::string FirstLine(const char* message) {
  std::string text = message ? message : "";
  text = text.substr(0, text.find('\n'));
  return text.empty() ? "no connection to the database" : text;
}

// Defaults for every connection, placed before the URI so that it may override them. The
// server's notices ("already exists, skipping") are not for the server's log.
PGconn* Connect(const std::string& uri) {
  const char* keys[] = {"connect_timeout",  "tcp_user_timeout", "keepalives_idle", "keepalives_interval",
                        "keepalives_count", "application_name", "dbname",          nullptr};
  const char* values[] = {"5", "10000", "10", "3", "3", "zorvik-hiscore", uri.c_str(), nullptr};
  PGconn* conn = PQconnectdbParams(keys, values, 1);
  PQsetNoticeProcessor(
      conn, [](void*, const char*) {}, nullptr);
  return conn;
}

}  // namespace

PostgresStore::PostgresStore(PGconn* conn) : conn_(conn) {}

PostgresStore::~PostgresStore() { PQfinish(conn_); }

OpenedStore PostgresStore::Open(const std::string& uri) {
  OpenedStore result;
  char* parseError = nullptr;
  PQconninfoOption* options = PQconninfoParse(uri.c_str(), &parseError);
  if (!options) {
    // Neither the URI nor libpq's message (which quotes it) is repeated: it may hold a password.
    result.error = "--db is not a PostgreSQL URI that libpq can read";
    PQfreemem(parseError);
    return result;
  }
  bool password = false;
  for (const PQconninfoOption* option = options; option->keyword; ++option) {
    password = password || (std::string_view(option->keyword) == "password" && option->val && *option->val);
  }
  PQconninfoFree(options);
  if (password) {
    result.error = "--db must not carry a password; give it in PGPASSWORD or the file PGPASSFILE names (~/.pgpass)";
    return result;
  }
  std::unique_ptr<PostgresStore> store(new PostgresStore(Connect(uri)));
  if (PQstatus(store->conn_) != CONNECTION_OK) {
    result.error = "cannot reach database " + uri + ": " + FirstLine(PQerrorMessage(store->conn_));
    result.unreachable = true;
    return result;
  }
  const Migration migrated = store->Migrate(kBeginMigration, kSchemaSteps);
  if (migrated != Migration::Done || !store->SetUpSession()) {
    result.error =
        (migrated == Migration::TooNew ? uri + ": " : "cannot use database " + uri + ": ") + store->lastError_;
    result.unreachable = migrated != Migration::TooNew && PQstatus(store->conn_) != CONNECTION_OK;
    return result;
  }
  result.store = std::move(store);
  return result;
}

bool PostgresStore::Check(PGresult* result, int expected, std::string_view what) {
  const bool ok = result && PQresultStatus(result) == expected;
  if (!ok) {
    const char* message = result ? PQresultErrorMessage(result) : PQerrorMessage(conn_);
    lastError_ = std::string(what) + ": " + FirstLine(message && *message ? message : PQerrorMessage(conn_));
  }
  PQclear(result);
  return ok;
}

void PostgresStore::RollBack() {
  // What went wrong is the first error, not the rollback's on a connection that is gone.
  const std::string error = lastError_;
  PQclear(PQexec(conn_, "ROLLBACK"));
  lastError_ = error;
}

bool PostgresStore::Execute(const std::string& sql) {
  return Check(PQexec(conn_, sql.c_str()), PGRES_COMMAND_OK, "schema");
}

std::optional<std::int64_t> PostgresStore::SelectNumber(const std::string& sql) {
  PGresult* result = PQexec(conn_, sql.c_str());
  std::optional<std::int64_t> number;
  if (result && PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) == 1) {
    number = std::strtoll(PQgetvalue(result, 0, 0), nullptr, 10);
  }
  if (Check(result, PGRES_TUPLES_OK, "schema") && !number) lastError_ = "schema: not one number";
  return number;
}

bool PostgresStore::SetUpSession() {
  return Check(PQexec(conn_, "SET statement_timeout = '10s'"), PGRES_COMMAND_OK, "session") &&
         Check(PQexec(conn_, (std::string("LISTEN ") + kChannel).c_str()), PGRES_COMMAND_OK, "listen") &&
         Check(PQprepare(conn_, "insert",
                         "INSERT INTO entries(name, score) VALUES($1, $2::BIGINT) ON CONFLICT (name, score) DO NOTHING",
                         2, nullptr),
               PGRES_COMMAND_OK, "statements") &&
         Check(
             PQprepare(conn_, "best",
                       (std::string("SELECT ") + kEntryColumns + " FROM entries ORDER BY score DESC, id LIMIT $1::INT")
                           .c_str(),
                       1, nullptr),
             PGRES_COMMAND_OK, "statements") &&
         Check(PQprepare(conn_, "all", (std::string("SELECT ") + kEntryColumns + " FROM entries ORDER BY id").c_str(),
                         0, nullptr),
               PGRES_COMMAND_OK, "statements");
}

bool PostgresStore::Connected() {
  if (PQstatus(conn_) == CONNECTION_OK) return true;
  const auto now = std::chrono::steady_clock::now();
  if (now < nextReconnect_) {
    lastError_ = "no connection to the database: " + FirstLine(PQerrorMessage(conn_));
    return false;
  }
  nextReconnect_ = now + kReconnectInterval;
  PQreset(conn_);
  if (PQstatus(conn_) != CONNECTION_OK) {
    lastError_ = "no connection to the database: " + FirstLine(PQerrorMessage(conn_));
    return false;
  }
  if (!SetUpSession()) return false;
  // Whatever was announced while the connection was down went unheard.
  ++version_;
  return true;
}

std::vector<HiscoreStore::InsertResult> PostgresStore::Insert(const std::vector<Row>& rows) {
  const std::vector<InsertResult> failed(rows.size(), InsertResult::Failed);
  if (!Connected() || !Check(PQexec(conn_, "BEGIN"), PGRES_COMMAND_OK, "begin")) return failed;
  std::vector<InsertResult> results;
  bool stored = false;
  for (const Row& row : rows) {
    const std::string score = std::to_string(row.score);
    const char* values[] = {row.name.c_str(), score.c_str()};
    PGresult* result = PQexecPrepared(conn_, "insert", 2, values, nullptr, nullptr, 0);
    const bool inserted =
        result && PQresultStatus(result) == PGRES_COMMAND_OK && std::string_view(PQcmdTuples(result)) == "1";
    if (!Check(result, PGRES_COMMAND_OK, "insert")) {
      RollBack();
      return failed;
    }
    stored = stored || inserted;
    results.push_back(inserted ? InsertResult::Stored : InsertResult::AlreadyStored);
  }
  // Sent with the commit, to every server listening (this one included).
  if ((stored && !Check(PQexec(conn_, (std::string("NOTIFY ") + kChannel).c_str()), PGRES_COMMAND_OK, "notify")) ||
      !Check(PQexec(conn_, "COMMIT"), PGRES_COMMAND_OK, "commit")) {
    RollBack();
    return failed;
  }
  return results;
}

std::optional<std::int64_t> PostgresStore::DataVersion() {
  if (!Connected()) return std::nullopt;
  if (!PQconsumeInput(conn_) || PQstatus(conn_) != CONNECTION_OK) {
    lastError_ = "no connection to the database: " + FirstLine(PQerrorMessage(conn_));
    return std::nullopt;
  }
  const int self = PQbackendPID(conn_);
  while (PGnotify* notice = PQnotifies(conn_)) {
    if (notice->be_pid != self) ++version_;
    PQfreemem(notice);
  }
  return version_;
}

std::vector<Entry> PostgresStore::ReadEntries(PGresult* result, bool& ok) {
  std::vector<Entry> entries;
  ok = result && PQresultStatus(result) == PGRES_TUPLES_OK;
  if (!ok) {
    Check(result, PGRES_TUPLES_OK, "read");
    return entries;
  }
  const int rows = PQntuples(result);
  entries.reserve(static_cast<std::size_t>(rows));
  for (int i = 0; i < rows; ++i) {
    entries.push_back(Entry{std::strtoll(PQgetvalue(result, i, 0), nullptr, 10), PQgetvalue(result, i, 1),
                            std::strtoll(PQgetvalue(result, i, 2), nullptr, 10),
                            std::strtoll(PQgetvalue(result, i, 3), nullptr, 10)});
  }
  PQclear(result);
  return entries;
}

std::vector<Entry> PostgresStore::Best(int count, bool& ok) {
  ok = false;
  if (!Connected()) return {};
  const std::string limit = std::to_string(count);
  const char* values[] = {limit.c_str()};
  return ReadEntries(PQexecPrepared(conn_, "best", 1, values, nullptr, nullptr, 0), ok);
}

std::vector<Entry> PostgresStore::All(bool& ok) {
  ok = false;
  if (!Connected()) return {};
  return ReadEntries(PQexecPrepared(conn_, "all", 0, nullptr, nullptr, nullptr, 0), ok);
}

}  // namespace hiscore
