// Parsing of zorvik-hiscore's options: "--name VALUE" or "--name=VALUE".
#include "server/server_options.h"

#include <arpa/inet.h>

#include <charconv>
#include <string_view>

namespace hiscore {

// The defaults stated here are the initial values in ServerOptions, and the zero meanings of
// --db-wait and --write-limit are the minimums in kNumberOptions; changing either side needs this
// text changed to match.
const char* const kUsage =
    "Usage: zorvik-hiscore [--listen ADDRESS:PORT] [--db PATH|URI] [--db-wait SECONDS] [--write-limit N]\n"
    "                      [--max-connections N] [--connection-lifetime SECONDS] [--write-deadline SECONDS]\n"
    "                      [--max-waiting-writes N] [--trusted-proxy ADDRESS[,ADDRESS...]]\n"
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
    "  --max-connections N    connections open at once (default 4096; 256 from one address); when all\n"
    "                         are taken, the address holding the most gives one up to a new one\n"
    "  --connection-lifetime SECONDS\n"
    "                         a kept-alive connection is closed after the first answer past this age\n"
    "                         (default 60)\n"
    "  --write-deadline SECONDS\n"
    "                         a score not stored within this time is answered 503 (default 4: the\n"
    "                         game waits 5 seconds for the answer)\n"
    "  --max-waiting-writes N scores waiting for the database at once; more are answered 503 at\n"
    "                         once (default 1024)\n"
    "  --trusted-proxy ADDRESS[,ADDRESS...]\n"
    "                         reverse proxies whose X-Forwarded-For names the client: its address\n"
    "                         counts for the write limit and the log, and the proxy may open as many\n"
    "                         connections as --max-connections\n"
    "  --help                 this text\n";

namespace {

// Accepts only plain decimal digits that fill the whole text. from_chars takes no '+' sign or
// space, "12a" leaves rest short of end, a value past int fails with an error code, and "-1"
// parses but is refused by the lower bound; "070" gives 70.
std::optional<int> ParseNumber(const std::string& text, int max) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [rest, failure] = std::from_chars(text.data(), end, value);
  if (text.empty() || failure != std::errc() || rest != end || value < 0 || value > max) return std::nullopt;
  return value;
}

// Splits at the last colon so an IPv6 host keeps its own colons: "[::1]:8080" gives host "::1"
// once the brackets are stripped, and port 8080. The host is not checked further here, and options
// change only when both parts pass.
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

// One row per integer option. The member pointer lets ParseOptions store any of them through one
// code path, with min and max as the inclusive range and what as the wording of its error.
struct NumberOption {
  const char* name;
  int ServerOptions::*field;
  int min;
  int max;
  const char* what;
};

// Only --db-wait and --write-limit accept 0 (give up at once, limit off); the others need at least
// 1. The default of -1 for --db-wait lies outside its range, so it can be kept but not typed.
constexpr NumberOption kNumberOptions[] = {
    {"--db-wait", &ServerOptions::databaseWaitSeconds, 0, 1000000, "a whole number of seconds"},
    {"--write-limit", &ServerOptions::writesPerMinute, 0, 1000000, "a whole number"},
    {"--max-connections", &ServerOptions::maxConnections, 1, 1000000, "a whole number"},
    {"--connection-lifetime", &ServerOptions::connectionLifetimeSeconds, 1, 1000000, "a whole number of seconds"},
    {"--write-deadline", &ServerOptions::writeDeadlineSeconds, 1, 3600, "a whole number of seconds"},
    {"--max-waiting-writes", &ServerOptions::maxWaitingWrites, 1, 1000000, "a whole number"},
};

}  // namespace

// Starts as "-", which is returned for any family but AF_INET and AF_INET6. An IPv4-mapped IPv6
// address is printed from its last four bytes (offset 12) as IPv4, so the same peer gives one text
// whether it is seen on an IPv6 socket or an IPv4 one.
std::string CanonicalAddress(int family, const void* bytes) {
  char canonical[INET6_ADDRSTRLEN] = "-";
  const in6_addr* v6 = static_cast<const in6_addr*>(bytes);
  if (family == AF_INET6 && IN6_IS_ADDR_V4MAPPED(v6)) {
    inet_ntop(AF_INET, v6->s6_addr + 12, canonical, sizeof canonical);
  } else if (family == AF_INET || family == AF_INET6) {
    inet_ntop(family, bytes, canonical, sizeof canonical);
  }
  return canonical;
}

std::optional<std::string> CanonicalAddress(const std::string& text) {
  unsigned char bytes[sizeof(in6_addr)];
  for (const int family : {AF_INET, AF_INET6}) {
    if (inet_pton(family, text.c_str(), bytes) == 1) return CanonicalAddress(family, bytes);
  }
  return std::nullopt;
}

// Later options overwrite earlier ones, and a repeated --trusted-proxy replaces the whole list. A
// value in the next argument is taken as it is, even one starting with "--": "--db --listen" sets
// the database to "--listen".
std::optional<ServerOptions> ParseOptions(const std::vector<std::string>& args, std::string& error) {
  ServerOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::optional<std::string> value;
    // Only names starting with "--" are split at '=', so "-h=x" stays whole and is reported as an
    // unknown option.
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
    const NumberOption* number = nullptr;
    for (const NumberOption& option : kNumberOptions) {
      if (name == option.name) number = &option;
    }
    if (name != "--listen" && name != "--db" && name != "--trusted-proxy" && !number) {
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
    if (number) {
      // ParseNumber caps the value at max; the minimum is checked after it so the error text can
      // give the full range.
      const auto parsed = ParseNumber(*value, number->max);
      if (!parsed || *parsed < number->min) {
        error = std::string(number->name) + " wants " + number->what + " from " + std::to_string(number->min) + " to " +
                std::to_string(number->max) + ", not \"" + *value + "\"";
        return std::nullopt;
      }
      options.*(number->field) = *parsed;
    }
    if (name == "--trusted-proxy") {
      // Listed once each, at most a few dozen: every request from a proxy is looked up here.
      std::vector<std::string> proxies;
      std::string_view rest = *value;
      while (true) {
        const std::size_t comma = rest.find(',');
        const std::string item(rest.substr(0, comma));
        const std::optional<std::string> address = CanonicalAddress(item);
        // An empty item ("a,,b" or a trailing comma) fails the address parse. The size check comes
        // before the push, so a 65th address is refused.
        if (!address || proxies.size() >= 64) {
          error = "--trusted-proxy wants up to 64 IPv4 or IPv6 addresses separated by commas, not \"" + *value + "\"";
          return std::nullopt;
        }
        proxies.push_back(*address);
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
      }
      options.trustedProxies = std::move(proxies);
    }
  }
  return options;
}

}  // namespace hiscore
