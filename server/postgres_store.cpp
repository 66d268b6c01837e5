// PostgreSQL storage of the entries. The same rules as the SQLite file: rows unique by (name,
// score), ids from one sequence ordering equal scores, a transaction per batch of rows (and with
// synchronous_commit, one WAL flush) that raises the entries' version when it stores a row. Every wait on the database
// is bounded here, on the client's side: the connection is non-blocking, and each attempt or statement is given the
// call limit; the server's own time-outs are a second line only, as a frozen server enforces none.
#include "server/postgres_store.h"

#include <libpq-fe.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <thread>

namespace hiscore {
namespace {

// Connected makes at most one connection attempt per interval. Calls that come between attempts
// fail at once with the last attempt's reason.
constexpr auto kReconnectInterval = std::chrono::seconds(1);
// Taken by every server migrating the schema, so that two starting at once take turns.
constexpr const char* kBeginMigration = "BEGIN; DO $$BEGIN PERFORM pg_advisory_xact_lock(7426019); END$$";

// Each step is one schema change, handed in order to Migrate together with kBeginMigration. Three
// steps in all: the table with its rank index, the stored_at column, and the one-row version table
// that starts at 0.
constexpr SchemaSteps kSchemaSteps = {
    "CREATE TABLE entries("
    " id BIGSERIAL PRIMARY KEY,"
    " name TEXT NOT NULL,"
    " score BIGINT NOT NULL,"
    " UNIQUE(name, score));"
    "CREATE INDEX entries_by_rank ON entries(score DESC, id)",
    "ALTER TABLE entries ADD COLUMN stored_at TIMESTAMPTZ DEFAULT now()",
    "CREATE TABLE entries_version(version BIGINT NOT NULL);"
    "INSERT INTO entries_version(version) VALUES(0)",
};

// These are the four columns ReadEntries reads by position: id, name, score, and stored_at as
// whole epoch seconds. COALESCE turns a null stored_at into 0.
constexpr const char* kEntryColumns = "id, name, score, COALESCE(EXTRACT(EPOCH FROM stored_at)::BIGINT, 0)";

// Keeps only the text before libpq's first newline, so "ERROR: x\nDETAIL: y" gives "ERROR: x". A
// null or empty message gives a fixed text, so a recorded error is never blank.
std::string FirstLine(const char* message) {
  std::string text = message ? message : "";
  text = text.substr(0, text.find('\n'));
  return text.empty() ? "no connection to the database" : text;
}

// A nonfatal error counts as a failure too. Await relies on this to keep the first failing result
// among several statements.
bool Failed(const PGresult* result) {
  const ExecStatusType status = PQresultStatus(result);
  return status == PGRES_FATAL_ERROR || status == PGRES_BAD_RESPONSE || status == PGRES_NONFATAL_ERROR;
}

}  // namespace

PostgresStore::PostgresStore(std::string uri) : uri_(std::move(uri)) {}

PostgresStore::~PostgresStore() {
  if (conn_) PQfinish(conn_);
}

// Any previous connection is closed first. With expand_dbname set to 1, the "dbname" value (the
// URI) is expanded, and its settings override the defaults listed before it. libpq reads
// connect_timeout in seconds and tcp_user_timeout in milliseconds.
bool PostgresStore::Connect() {
  if (conn_) PQfinish(conn_);
  // Defaults for every connection, placed before the URI so that it may override them.
  const char* keys[] = {"connect_timeout",  "tcp_user_timeout", "keepalives_idle", "keepalives_interval",
                        "keepalives_count", "application_name", "dbname",          nullptr};
  const char* values[] = {"5", "10000", "10", "3", "3", "zorvik-hiscore", uri_.c_str(), nullptr};
  conn_ = PQconnectStartParams(keys, values, 1);
  if (!conn_) {
    lastError_ = "out of memory";
    return false;
  }
  // The server's notices ("already exists, skipping") are not for the server's log.
  PQsetNoticeProcessor(
      conn_, [](void*, const char*) {}, nullptr);
  // One deadline covers the whole handshake, not each poll step.
  const Clock::time_point deadline = Clock::now() + callLimit_;
  // libpq's rule after PQconnectStartParams: unless the status is already bad, wait for the socket
  // to be writable first.
  PostgresPollingStatusType state = PQstatus(conn_) == CONNECTION_BAD ? PGRES_POLLING_FAILED : PGRES_POLLING_WRITING;
  while (state != PGRES_POLLING_OK) {
    if (state == PGRES_POLLING_FAILED) {
      lastError_ = FirstLine(PQerrorMessage(conn_));
      return false;
    }
    // On a time-out the half-open connection is finished and conn_ cleared. On a polling failure
    // conn_ is kept, so PQerrorMessage can still be read from it.
    if (!WaitSocket(state == PGRES_POLLING_WRITING, deadline)) {
      lastError_ = interrupted_ ? "interrupted" : "the database did not answer in time";
      PQfinish(conn_);
      conn_ = nullptr;
      return false;
    }
    state = PQconnectPoll(conn_);
  }
  // Sending never waits either: what does not fit the socket is flushed by Await.
  PQsetnonblocking(conn_, 1);
  return true;
}

// A socket of -1 fails at once. EINTR simply loops, rechecking both the deadline and the
// interruption.
bool PostgresStore::WaitSocket(bool forWrite, Clock::time_point deadline) {
  // In short steps, so that Interrupt is seen soon.
  constexpr auto kStep = std::chrono::milliseconds(100);
  for (;;) {
    if (interrupted_) return false;
    // Rounding up keeps a deadline 0.3 ms away from ending the wait early: it still polls for 1
    // ms.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    pollfd watch{PQsocket(conn_), static_cast<short>(forWrite ? POLLOUT : POLLIN), 0};
    if (watch.fd < 0) return false;
    // For example, with 350 ms left the poll runs for 100, 100, 100 and then 50 ms.
    const int ready = poll(&watch, 1, static_cast<int>(std::min(left, kStep).count()));
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return false;
  }
}

// The cancel handle is taken before PQfinish and is owned and freed by the detached thread, so the
// caller never waits for the server. conn_ is left null, so the next Connected makes a new
// connection, within its interval.
void PostgresStore::Abandon() {
  if (!conn_) return;
  if (PGcancel* cancel = PQgetCancel(conn_)) {
    std::thread([cancel] {
      char error[256];
      PQcancel(cancel, error, sizeof error);
      PQfreeCancel(cancel);
    }).detach();
  }
  PQfinish(conn_);
  conn_ = nullptr;
}

// A single deadline covers both flushing the query out and reading every result. All results are
// read until PQgetResult returns null, since the connection takes no new query before that.
PGresult* PostgresStore::Await(bool sent) {
  if (!sent) {
    lastError_ = FirstLine(PQerrorMessage(conn_));
    return nullptr;
  }
  const Clock::time_point deadline = Clock::now() + callLimit_;
  // A connection still in the middle of an answer cannot carry another query, so a time-out gives
  // it up instead of leaving it half read.
  const auto giveUp = [this](PGresult* kept) -> PGresult* {
    PQclear(kept);
    lastError_ = interrupted_ ? "interrupted" : "the database did not answer in time";
    Abandon();
    return nullptr;
  };
  for (int flushed; (flushed = PQflush(conn_)) != 0;) {
    // A flush error is recorded but the connection is kept; Connected checks its status on the
    // next call.
    if (flushed < 0) {
      lastError_ = FirstLine(PQerrorMessage(conn_));
      return nullptr;
    }
    if (!WaitSocket(true, deadline)) return giveUp(nullptr);
  }
  PGresult* kept = nullptr;
  // Take "BEGIN; DO ..." as an example. If BEGIN succeeds and DO fails, kept becomes the DO
  // failure, and every later result is dropped. If both succeed, kept is the DO result.
  for (;;) {
    while (PQisBusy(conn_)) {
      if (!WaitSocket(false, deadline)) return giveUp(kept);
      if (!PQconsumeInput(conn_)) {
        PQclear(kept);
        lastError_ = FirstLine(PQerrorMessage(conn_));
        return nullptr;
      }
    }
    PGresult* result = PQgetResult(conn_);
    if (!result) return kept;
    // Of several statements the first failure tells what went wrong, else the last result.
    if (kept && Failed(kept)) {
      PQclear(result);
    } else {
      PQclear(kept);
      kept = result;
    }
  }
}

// Without a connection it fails before touching libpq. PQsendQuery accepts several statements
// separated by semicolons.
PGresult* PostgresStore::Exec(const std::string& sql) {
  if (!conn_) {
    lastError_ = "no connection to the database";
    return nullptr;
  }
  return Await(PQsendQuery(conn_, sql.c_str()) == 1);
}

// The URI is parsed first only to look for a password; a bad URI or a password yields an error and
// no store.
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
  // The keyword array ends at a null keyword. An empty password value does not count as one.
  for (const PQconninfoOption* option = options; option->keyword; ++option) {
    password = password || (std::string_view(option->keyword) == "password" && option->val && *option->val);
  }
  PQconninfoFree(options);
  if (password) {
    result.error = "--db must not carry a password; give it in PGPASSWORD or the file PGPASSFILE names (~/.pgpass)";
    return result;
  }
  std::unique_ptr<PostgresStore> store(new PostgresStore(uri));
  if (!store->Connect()) {
    // The URI is safe to show here, because it has been checked to hold no password. `unreachable`
    // tells the caller that trying again may help.
    result.error = "cannot reach database " + uri + ": " + store->lastError_;
    result.unreachable = true;
    return result;
  }
  const Migration migrated = store->Migrate(kBeginMigration, kSchemaSteps);
  if (migrated != Migration::Done || !store->SetUpSession()) {
    result.error =
        (migrated == Migration::TooNew ? uri + ": " : "cannot use database " + uri + ": ") + store->lastError_;
    // A schema that is too new is never waited for. Other failures count as unreachable only when
    // the connection dropped or broke along the way, so a schema error is reported at once.
    result.unreachable = migrated != Migration::TooNew && (!store->conn_ || PQstatus(store->conn_) != CONNECTION_OK);
    return result;
  }
  result.store = std::move(store);
  return result;
}

// The result is always freed. The result's own message is preferred over the connection's. Without
// any result, Await's reason is kept under the `what` prefix, for example "insert: the database
// did not answer in time".
bool PostgresStore::Check(PGresult* result, int expected, std::string_view what) {
  const bool ok = result && PQresultStatus(result) == expected;
  if (!ok && result) {
    const char* message = PQresultErrorMessage(result);
    lastError_ = std::string(what) + ": " + FirstLine(message && *message ? message : PQerrorMessage(conn_));
  } else if (!ok) {
    // Await said why there is no result.
    lastError_ = std::string(what) + ": " + (lastError_.empty() ? "no connection to the database" : lastError_);
  }
  PQclear(result);
  return ok;
}

// The ROLLBACK may find no connection (for example after Abandon) or fail itself. Its error must
// not replace the cause.
void PostgresStore::RollBack() {
  // What went wrong is the first error, not the rollback's on a connection that is gone.
  const std::string error = lastError_;
  PQclear(Exec("ROLLBACK"));
  lastError_ = error;
}

bool PostgresStore::Execute(const std::string& sql) { return Check(Exec(sql), PGRES_COMMAND_OK, "schema"); }

// The value is parsed before Check, because Check frees the result. Zero rows or two rows yield
// nullopt, with "schema: not one number" when the query itself succeeded.
std::optional<std::int64_t> PostgresStore::SelectNumber(const std::string& sql) {
  PGresult* result = Exec(sql);
  std::optional<std::int64_t> number;
  if (result && PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) == 1) {
    number = std::strtoll(PQgetvalue(result, 0, 0), nullptr, 10);
  }
  if (Check(result, PGRES_TUPLES_OK, "schema") && !number) lastError_ = "schema: not one number";
  return number;
}

// SET and prepared statements belong to the session, so this runs on every new connection. The &&
// chain stops at the first failure, leaving that step's error in lastError_.
bool PostgresStore::SetUpSession() {
  const auto prepare = [this](const char* name, const std::string& sql, int parameters) {
    // An earlier step that timed out has already abandoned the connection, so the remaining steps
    // fail here without calling libpq.
    if (!conn_) lastError_ = "no connection to the database";
    return conn_ ? Await(PQsendPrepare(conn_, name, sql.c_str(), parameters, nullptr) == 1) : nullptr;
  };
  return Check(Exec("SET statement_timeout = '10s'"), PGRES_COMMAND_OK, "session") &&
         Check(
             prepare("insert",
                     "INSERT INTO entries(name, score) VALUES($1, $2::BIGINT) ON CONFLICT (name, score) DO NOTHING", 2),
             PGRES_COMMAND_OK, "statements") &&
         Check(
             prepare("best",
                     std::string("SELECT ") + kEntryColumns + " FROM entries ORDER BY score DESC, id LIMIT $1::INT", 1),
             PGRES_COMMAND_OK, "statements") &&
         Check(prepare("all", std::string("SELECT ") + kEntryColumns + " FROM entries ORDER BY id", 0),
               PGRES_COMMAND_OK, "statements") &&
         Check(prepare("version", "SELECT version FROM entries_version", 0), PGRES_COMMAND_OK, "statements");
}

// Parameters are sent as text strings, and results come back as text.
PGresult* PostgresStore::ExecPrepared(const char* name, int count, const char* const* values) {
  if (!conn_) {
    lastError_ = "no connection to the database";
    return nullptr;
  }
  return Await(PQsendQueryPrepared(conn_, name, count, values, nullptr, nullptr, 0) == 1);
}

// Example of the throttle: an attempt at t=0 fails; a call at t=0.4 fails at once with
// connectError_; the call at t=1.0 tries again. Once interrupted, no reconnect is ever tried.
bool PostgresStore::Connected() {
  if (conn_ && PQstatus(conn_) == CONNECTION_OK) return true;
  const auto now = std::chrono::steady_clock::now();
  if (interrupted_) {
    lastError_ = "no connection to the database: interrupted";
    return false;
  }
  // For a connection that was lost rather than never made, libpq's message for it becomes the
  // reason given until the next attempt.
  if (conn_ && connectError_.empty()) connectError_ = FirstLine(PQerrorMessage(conn_));
  if (now < nextReconnect_) {
    lastError_ = "no connection to the database: " + FirstLine(connectError_.c_str());
    return false;
  }
  nextReconnect_ = now + kReconnectInterval;
  if (!Connect()) {
    connectError_ = lastError_;
    lastError_ = "no connection to the database: " + connectError_;
    return false;
  }
  connectError_.clear();
  return SetUpSession();
}

// Each batch is all or nothing. Any failure rolls back and marks every row Failed, and the results
// line up with `rows` one to one.
std::vector<HiscoreStore::InsertResult> PostgresStore::Insert(const std::vector<Row>& rows) {
  const std::vector<InsertResult> failed(rows.size(), InsertResult::Failed);
  if (!Connected() || !Check(Exec("BEGIN"), PGRES_COMMAND_OK, "begin")) return failed;
  std::vector<InsertResult> results;
  bool stored = false;
  for (const Row& row : rows) {
    const std::string score = std::to_string(row.score);
    const char* values[] = {row.name.c_str(), score.c_str()};
    PGresult* result = ExecPrepared("insert", 2, values);
    // This is read before Check frees the result. A count of "1" is a new row; "0" means the
    // conflict clause skipped it.
    const bool inserted =
        result && PQresultStatus(result) == PGRES_COMMAND_OK && std::string_view(PQcmdTuples(result)) == "1";
    if (!Check(result, PGRES_COMMAND_OK, "insert")) {
      RollBack();
      return failed;
    }
    // The version is raised only if some row is new, so a batch of duplicates leaves readers'
    // views as they are.
    stored = stored || inserted;
    results.push_back(inserted ? InsertResult::Stored : InsertResult::AlreadyStored);
  }
  // Last, so that the version row is locked only for the commit: two servers' transactions
  // never wait on each other's rows while holding it.
  if ((stored && !Check(Exec("UPDATE entries_version SET version = version + 1"), PGRES_COMMAND_OK, "version")) ||
      !Check(Exec("COMMIT"), PGRES_COMMAND_OK, "commit")) {
    // The version update or the COMMIT failed, so nothing of the batch is kept.
    RollBack();
    return failed;
  }
  return results;
}

// nullopt comes from a missing connection, a failed query, or a row count other than one.
std::optional<std::int64_t> PostgresStore::DataVersion() {
  if (!Connected()) return std::nullopt;
  PGresult* result = ExecPrepared("version", 0, nullptr);
  std::optional<std::int64_t> version;
  if (result && PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) == 1) {
    version = std::strtoll(PQgetvalue(result, 0, 0), nullptr, 10);
  }
  if (Check(result, PGRES_TUPLES_OK, "version") && !version) lastError_ = "version: not one row";
  return version;
}

// Takes ownership of `result` and frees it on both paths: through Check on failure, through
// PQclear after parsing. Columns are read by position in kEntryColumns order.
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

// `ok` stays false unless ReadEntries sets it. The count goes as text, and the statement casts it
// to INT.
std::vector<Entry> PostgresStore::Best(int count, bool& ok) {
  ok = false;
  if (!Connected()) return {};
  const std::string limit = std::to_string(count);
  const char* values[] = {limit.c_str()};
  return ReadEntries(ExecPrepared("best", 1, values), ok);
}

// Sorted by id, that is in the order the sequence gave the rows.
std::vector<Entry> PostgresStore::All(bool& ok) {
  ok = false;
  if (!Connected()) return {};
  return ReadEntries(ExecPrepared("all", 0, nullptr), ok);
}

}  // namespace hiscore
