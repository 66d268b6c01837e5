// Fuzzes the hiscore server's option parsing: the input is the argument list, arguments separated
// by zero bytes. Either the options or a message come back; accepted options lie in their ranges,
// and written out again in their canonical form they parse to the same values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "server/server_options.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The list starts with one empty argument, and each zero byte starts another, so "ab\0c" gives
  // "ab" and "c", "a\0\0b" gives "a", "" and "b", and an empty input gives a single empty
  // argument.
  std::vector<std::string> args(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.emplace_back();
    } else {
      args.back() += static_cast<char>(data[i]);
    }
  }
  std::string error;
  const auto options = hiscore::ParseOptions(args, error);
  // ParseOptions must fill the message exactly when it gives no options; a refusal without a
  // message or options with a message both abort.
  Check(options.has_value() == error.empty());
  if (!options) return 0;
  Check(!options->host.empty() && !options->database.empty());
  Check(options->port >= 0 && options->port <= 65535);
  Check(options->writesPerMinute >= 0 && options->writesPerMinute <= 1000000);
  Check(options->databaseWaitSeconds >= -1);

  // A host holding a colon is written in brackets so its colons stay apart from the port
  // separator, e.g. host "::1" with port 80 gives "--listen=[::1]:80".
  const bool bracketed = options->host.find(':') != std::string::npos;
  const std::string listen =
      (bracketed ? "[" + options->host + "]" : options->host) + ":" + std::to_string(options->port);
  std::vector<std::string> canonical = {"--listen=" + listen, "--db=" + options->database,
                                        "--write-limit=" + std::to_string(options->writesPerMinute)};
  // A wait of -1 is left out rather than written, so the round trip requires that a list without
  // --db-wait parses back to -1.
  if (options->databaseWaitSeconds >= 0)
    canonical.push_back("--db-wait=" + std::to_string(options->databaseWaitSeconds));
  canonical.push_back("--max-connections=" + std::to_string(options->maxConnections));
  canonical.push_back("--connection-lifetime=" + std::to_string(options->connectionLifetimeSeconds));
  canonical.push_back("--write-deadline=" + std::to_string(options->writeDeadlineSeconds));
  canonical.push_back("--max-waiting-writes=" + std::to_string(options->maxWaitingWrites));
  if (!options->trustedProxies.empty()) {
    std::string proxies;
    // The proxies are joined with commas in their stored order, e.g. "a" and "b" give
    // "--trusted-proxy=a,b"; with none the option is not written at all.
    for (const std::string& proxy : options->trustedProxies) proxies += (proxies.empty() ? "" : ",") + proxy;
    canonical.push_back("--trusted-proxy=" + proxies);
  }
  if (options->help) canonical.push_back("--help");
  // The same message string is reused; the canonical list must be accepted, and every field
  // compared below must come back unchanged.
  const auto again = hiscore::ParseOptions(canonical, error);
  Check(again.has_value());
  Check(again->host == options->host && again->port == options->port && again->database == options->database &&
        again->writesPerMinute == options->writesPerMinute &&
        again->databaseWaitSeconds == options->databaseWaitSeconds && again->help == options->help &&
        again->maxConnections == options->maxConnections &&
        again->connectionLifetimeSeconds == options->connectionLifetimeSeconds &&
        again->writeDeadlineSeconds == options->writeDeadlineSeconds &&
        again->maxWaitingWrites == options->maxWaitingWrites && again->trustedProxies == options->trustedProxies);
  // Each stored proxy must already be in the form CanonicalAddress gives, so the list written out
  // above names the same entries when read again.
  for (const std::string& proxy : options->trustedProxies) Check(hiscore::CanonicalAddress(proxy) == proxy);
  return 0;
}
