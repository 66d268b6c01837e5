// The game's command line: --help, --version, --scale N (or ZORVIK_SCALE) and --hiscore
// HOST[:PORT], the only options a player gives; anything else is refused with a pointer to --help.
#pragma once

#include <string>

namespace zorvik {

struct CommandLineChoice {
  enum class Action { Play, PrintHelp, PrintVersion, Refuse } action = Action::Play;
  int windowScale = 1;
  std::string hiscoreServer;  // --hiscore as given; empty when not given
  std::string text;           // what to print for PrintHelp, PrintVersion and Refuse
};

inline constexpr int kMaxWindowScale = 8;

// scaleSetting: the value of ZORVIK_SCALE, or null when it is not set; --scale wins over it.
CommandLineChoice ParseCommandLine(int argc, const char* const* argv, const char* scaleSetting);

// The window scale the game opens with (set from the command line before start-up).
extern int WindowScale;

}  // namespace zorvik
