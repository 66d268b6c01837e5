// Parsing of zorvik-hiscore's options: "--name VALUE" or "--name=VALUE".
#include "server/server_options.h"

#include <charconv>

namespace hiscore {

const char* const kUsage =
    "Usage: zorvik-hiscore [--listen ADDRESS:PORT] [--db PATH|URI] [--db-wait SECONDS] [--write-limit N]\n"
    "The Zorvik hiscore server.\n"
    "  --listen ADDRESS:PORT  where to accept connections (default 127.0.0.1:8080;\n"
    "                         an IPv6 address in brackets, [::1]:8080; port 0 picks a free port)\n"
    "  --db PATH              the SQLite database, created when missing (default hiscores.db)\n"
    "  --db postgresql://USER@HOST:PORT/DBNAME\n"
    "                         a PostgreSQL database that several servers may share; the password\n"
    "                         comes from PGPASSWORD or the password file, never the command line\n"
    "  --db-wait SECONDS      how long to wait at start for a PostgreSQL database that cannot be\n"
    "                         reached, trying again every 2 seconds (default: as long as it takes;\n"
    "                         0: give up at once)\n"
    "  --write-limit N        score writes allowed per client address and minute (default 30;\n"
    "                         0 switches the limit off)\n"
    "  --help                 this text\n";

namespace {

std::optional<int> ParseNumber(const std::string& text, int max) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [rest, failure] = std::from_chars(text.data(), end, value);
  if (text.empty() || failure != std::errc() || rest != end || value < 0 || value > max) return std::nullopt;
  return value;
}

bool ParseListen(const std::string& text, ServerOptions& options) {
  const std::size_t colon = text.rfind(':');
  if (colon == std::string::npos) return false;
  std::string host = text.substr(0, colon);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  const auto port = ParseNumber(text.substr(colon + 1), 65535);
  if (host.empty() || !port) return false;
  options.host = host;
  options.port = *port;
  return true;
}

}  // namespace

std::optional<ServerOptions> ParseOptions(const std::vector<std::string>& args, std::string& error) {
  ServerOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::optional<std::string> value;
    if (const std::size_t equals = name.find('='); name.starts_with("--") && equals != std::string::npos) {
      value = name.substr(equals + 1);
      name.resize(equals);
    }
    if (name == "--help" || name == "-h") {
      if (value) {
        error = "--help takes no value";
        return std::nullopt;
      }
      options.help = true;
      continue;
    }
    if (name != "--listen" && name != "--db" && name != "--db-wait" && name != "--write-limit") {
      error = "unknown option " + name;
      return std::nullopt;
    }
    if (!value) {
      if (i + 1 == args.size()) {
        error = name + " needs a value";
        return std::nullopt;
      }
      value = args[++i];
    }
    if (name == "--listen" && !ParseListen(*value, options)) {
      error = "--listen wants ADDRESS:PORT with a port from 0 to 65535, not \"" + *value + "\"";
      return std::nullopt;
    }
    if (name == "--db") {
      if (value->empty()) {
        error = "--db wants a file path or a postgresql:// URI";
        return std::nullopt;
      }
      options.database = *value;
    }
    if (name == "--db-wait") {
      const auto seconds = ParseNumber(*value, 1000000);
      if (!seconds) {
        error = "--db-wait wants a whole number of seconds from 0 to 1000000, not \"" + *value + "\"";
        return std::nullopt;
      }
      options.databaseWaitSeconds = *seconds;
    }
    if (name == "--write-limit") {
      const auto limit = ParseNumber(*value, 1000000);
      if (!limit) {
        error = "--write-limit wants a whole number from 0 to 1000000, not \"" + *value + "\"";
        return std::nullopt;
      }
      options.writesPerMinute = *limit;
    }
  }
  return options;
}

}  // namespace hiscore
