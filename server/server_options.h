// The command line of zorvik-hiscore.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace hiscore {

struct ServerOptions {
  std::string host = "127.0.0.1";
  int port = 8080;                       // 0: any free port, announced at start-up
  std::string database = "hiscores.db";  // an SQLite file path or a postgresql:// URI
  int databaseWaitSeconds = -1;          // how long to wait for an unreachable database at start; -1: no end
  int writesPerMinute = 30;              // per client address; 0 switches the limit off
  int maxConnections = 4096;             // in all; when full the address holding most makes room
  int connectionLifetimeSeconds = 60;    // a kept-alive connection's age before it is closed after an answer
  int writeDeadlineSeconds = 4;          // a write not stored by then is answered 503
  int maxWaitingWrites = 1024;           // writes waiting for the database; more are answered 503 at once
  // Addresses whose requests carry the client's address in X-Forwarded-For, in their canonical
  // form (CanonicalAddress).
  std::vector<std::string> trustedProxies;
  bool help = false;
};

// The options, or nullopt with `error` set to a one-line message.
std::optional<ServerOptions> ParseOptions(const std::vector<std::string>& args, std::string& error);

// The canonical text of an IPv4 or IPv6 address, or nullopt when `text` is none: the form inet_ntop
// gives, an IPv4 address in IPv6 form (::ffff:192.0.2.1, as an IPv6 socket sees IPv4 peers) as the
// IPv4 address it is.
std::optional<std::string> CanonicalAddress(const std::string& text);
// The same of the raw address of `family` (AF_INET or AF_INET6) at `bytes`.
std::string CanonicalAddress(int family, const void* bytes);

extern const char* const kUsage;

}  // namespace hiscore
