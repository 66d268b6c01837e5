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
  bool help = false;
};

// The options, or nullopt with `error` set to a one-line message.
std::optional<ServerOptions> ParseOptions(const std::vector<std::string>& args, std::string& error);

extern const char* const kUsage;

}  // namespace hiscore
