// The entries in a PostgreSQL database that any number of servers share, through libpq. Other
// servers' commits are announced by a notification on the entries' channel; a lost connection is
// made again on the next call (at most once a second), and until then every call fails at once.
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
  explicit PostgresStore(pg_conn* conn);
  // Session settings, the notification channel and the prepared statements of a new connection.
  bool SetUpSession();
  // True when connected, reconnecting first when the connection was lost.
  bool Connected();
  void RollBack();
  bool Execute(const std::string& sql) override;
  std::optional<std::int64_t> SelectNumber(const std::string& sql) override;
  // Takes `result` (freed here): true when its status is `expected`, else records the error.
  bool Check(pg_result* result, int expected, std::string_view what);
  std::vector<Entry> ReadEntries(pg_result* result, bool& ok);

  pg_conn* conn_;
  std::int64_t version_ = 0;
  std::chrono::steady_clock::time_point nextReconnect_{};
};

}  // namespace hiscore
