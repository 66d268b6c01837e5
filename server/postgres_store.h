// The entries in a PostgreSQL database that any number of servers share, through libpq. Every
// server's commits raise the entries' version in the database; a lost connection is made again
// on the next call (at most once a second), and until then every call fails at once.
// Every wait is bounded on this side, whatever the database does: a call that has not finished
// within its limit has its query cancelled and its connection closed, and a new one is made.
#pragma once

#include <chrono>

#include "server/hiscore_store.h"

struct pg_conn;
struct pg_result;

namespace hiscore {

class PostgresStore final : public HiscoreStore {
 public:
  // Connects to `uri` and migrates the schema. The URI may carry no password: libpq takes it
  // from PGPASSWORD or the password file.
  static OpenedStore Open(const std::string& uri);
  ~PostgresStore() override;
  PostgresStore(const PostgresStore&) = delete;
  PostgresStore& operator=(const PostgresStore&) = delete;

  std::vector<InsertResult> Insert(const std::vector<Row>& rows) override;
  std::optional<std::int64_t> DataVersion() override;
  std::vector<Entry> Best(int count, bool& ok) override;
  std::vector<Entry> All(bool& ok) override;

 private:
  using Clock = std::chrono::steady_clock;
  explicit PostgresStore(std::string uri);
  // Connects within the call limit; false with lastError_ set.
  bool Connect();
  // Waits until the connection's socket can be read (or written); false when the deadline
  // passed or the store was interrupted first.
  bool WaitSocket(bool forWrite, Clock::time_point deadline);
  // The result of the query just sent (the last one's, or the first failed one's, of several):
  // nullptr when it could not be sent or did not come in time, the connection then given up.
  pg_result* Await(bool sent);
  pg_result* Exec(const std::string& sql);
  pg_result* ExecPrepared(const char* name, int count, const char* const* values);
  // Gives up the connection: its query is cancelled (from a thread of its own, since the
  // cancel request waits for the server) and it is closed at once.
  void Abandon();
  // Session settings and the prepared statements of a new connection.
  bool SetUpSession();
  // True when connected, reconnecting first when the connection was lost.
  bool Connected();
  void RollBack();
  bool Execute(const std::string& sql) override;
  std::optional<std::int64_t> SelectNumber(const std::string& sql) override;
  // Takes `result` (freed here): true when its status is `expected`, else records the error.
  bool Check(pg_result* result, int expected, std::string_view what);
  std::vector<Entry> ReadEntries(pg_result* result, bool& ok);

  const std::string uri_;
  pg_conn* conn_ = nullptr;
  std::chrono::steady_clock::time_point nextReconnect_{};
  std::string connectError_;  // why the last connection attempt failed
};

}  // namespace hiscore
