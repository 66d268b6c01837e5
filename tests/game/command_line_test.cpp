// The game's command line: the options a player gives, the window scale from --scale or
// ZORVIK_SCALE, and the refusal of anything else before the runtime starts.
#include "game/command_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace zorvik::test {
namespace {

using Action = CommandLineChoice::Action;

// scaleSetting stands for the scale variable's value, nullptr when unset; scale is checked only
// when the action is Play.
struct Case {
  std::vector<const char*> arguments;  // after the program name
  const char* scaleSetting;
  Action action;
  int scale;
};

// The rows fix the rules. A scale runs from 1 to 8 and comes from --scale N, --scale=N or the
// setting, with the command line winning and an empty setting meaning 1. An overflowing or junk
// setting is refused even beside --help. --version before an out-of-range --scale still prints the
// version, and --hiscore needs a host, with port 0 refused.
TEST(CommandLine, OptionsAndScale) {
  const Case cases[] = {
      {{}, nullptr, Action::Play, 1},
      {{"--scale", "3"}, nullptr, Action::Play, 3},
      {{"--scale=2"}, nullptr, Action::Play, 2},
      {{}, "4", Action::Play, 4},
      {{}, "", Action::Play, 1},
      {{"--scale", "2"}, "5", Action::Play, 2},  // the command line wins over the setting
      {{"--scale", "8"}, nullptr, Action::Play, 8},
      {{"--help"}, nullptr, Action::PrintHelp, 1},
      {{"--version", "--scale", "99"}, nullptr, Action::PrintVersion, 1},
      {{"--scale", "0"}, nullptr, Action::Refuse, 1},
      {{"--scale", "9"}, nullptr, Action::Refuse, 1},
      {{"--scale", "2x"}, nullptr, Action::Refuse, 1},
      {{"--scale", "-1"}, nullptr, Action::Refuse, 1},
      {{"--scale="}, nullptr, Action::Refuse, 1},
      {{"--scale"}, nullptr, Action::Refuse, 1},
      {{"--fullscreen"}, nullptr, Action::Refuse, 1},
      {{"level2"}, nullptr, Action::Refuse, 1},
      {{}, "99999999999999999999", Action::Refuse, 1},
      {{"--help"}, "junk", Action::Refuse, 1},
      {{"--hiscore", "scores.example:8080", "--scale", "2"}, nullptr, Action::Play, 2},
      {{"--hiscore=scores.example"}, nullptr, Action::Play, 1},
      {{"--hiscore", "scores.example:0"}, nullptr, Action::Refuse, 1},
      {{"--hiscore="}, nullptr, Action::Refuse, 1},
      {{"--hiscore"}, nullptr, Action::Refuse, 1},
  };
  for (const Case& c : cases) {
    // The program name is put first so argc and argv look as main receives them.
    std::vector<const char*> argv{"zorvik"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    const CommandLineChoice choice = ParseCommandLine(static_cast<int>(argv.size()), argv.data(), c.scaleSetting);
    std::string line;
    for (const char* a : c.arguments) line += std::string(a) + " ";
    EXPECT_EQ(choice.action, c.action) << line << "/ ZORVIK_SCALE=" << (c.scaleSetting ? c.scaleSetting : "(unset)");
    // Any action other than Play must carry its help, version or refusal text.
    if (c.action == Action::Play) {
      EXPECT_EQ(choice.windowScale, c.scale) << line;
    } else {
      EXPECT_FALSE(choice.text.empty()) << line;
    }
  }
}

// Help names the --scale option and the settings file's path on this system. The version text is
// exactly the name and the version macro, joined by literal concatenation. A refusal quotes the
// argument it rejects.
TEST(CommandLine, TextsAreShortAndSayWhatTheyAre) {
  const char* help[] = {"zorvik", "--help"};
  const CommandLineChoice helpChoice = ParseCommandLine(2, help, nullptr);
  EXPECT_NE(helpChoice.text.find("--scale N"), std::string::npos);
  // The settings file where it lies on the system the game runs on.
#ifdef _WIN32
  EXPECT_NE(helpChoice.text.find("%APPDATA%\\Zorvik\\zorvik.ini"), std::string::npos) << helpChoice.text;
  // The Windows help gives only the APPDATA path and never mentions XDG_CONFIG_HOME.
  EXPECT_EQ(helpChoice.text.find("XDG_CONFIG_HOME"), std::string::npos) << helpChoice.text;
#else
  EXPECT_NE(helpChoice.text.find("$XDG_CONFIG_HOME/zorvik/zorvik.ini"), std::string::npos) << helpChoice.text;
#endif
  const char* version[] = {"zorvik", "--version"};
  EXPECT_EQ(ParseCommandLine(2, version, nullptr).text, "zorvik " ZORVIK_VERSION "\n");
  const char* unknown[] = {"zorvik", "--bogus"};
  EXPECT_NE(ParseCommandLine(2, unknown, nullptr).text.find("'--bogus'"), std::string::npos);
}

}  // namespace
}  // namespace zorvik::test
