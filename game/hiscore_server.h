// Which hiscore server the game talks to, chosen before start-up from, in this order: the command
// line (--hiscore HOST[:PORT]), ZORVIK_HISCORE_HOST and ZORVIK_HISCORE_PORT, the key `hiscore` of
// the player's settings file (settings_file.h), and the build's default (ZORVIK_HISCORE_SERVER,
// localhost:80 unless the build says otherwise).
#pragma once

#include <string>
#include <vector>

#include "game/settings_file.h"

namespace zorvik {

struct HiScoreServer {
  std::string host;
  int port = 80;
};

// "HOST" or "HOST:PORT": a host of letters, digits, '.', '-' and '_' (at most 253), a port from 1
// to 65535 (80 when none is given). False for anything else.
bool ParseHiScoreServer(const std::string& text, HiScoreServer* server);

struct HiScoreServerChoice {
  bool ok = true;
  HiScoreServer server;
  std::string error;               // one line, when not ok
  std::vector<std::string> notes;  // one line each: what of the settings file was passed over
};

// Each source that is set replaces what the ones below it gave: the command line and the settings
// file the host and the port together, the two variables one each. Null or empty means not set; a
// missing settings file is not set either. A value that is set but wrong is an error naming it (the
// value quoted, see quoted.h), as is a settings file too large to be one.
HiScoreServerChoice ChooseHiScoreServer(const char* commandLine, const char* hostVariable, const char* portVariable,
                                        const std::string& settingsFile);

// The --hiscore value of the command line ("" when none), set before start-up.
extern std::string HiScoreServerOption;

// HiScoreHost and HiScorePort from ChooseHiScoreServer with the command line's value, the
// environment and the settings file, the notes written to the log; an error (already refused before
// start-up) keeps them.
void ReadHiScoreServerSetting();

}  // namespace zorvik
