// The game's command line: --help, --version, --scale N (or ZORVIK_SCALE) and --hiscore
// HOST[:PORT]. A scale is a whole number from 1 to kMaxWindowScale, so a typo cannot ask for a window
// larger than any screen.
#include "game/command_line.h"

#include <charconv>
#include <cstring>

#include "game/hiscore_server.h"
#include "game/quoted.h"
#include "game/settings_file.h"

namespace zorvik {

// Stays 1 until start-up copies a parsed choice into it.
int WindowScale = 1;

namespace {

// The help text, with the settings file's place on this system.
std::string HelpText() {
  // Built at each call because the settings file's place is only known at run time;
  // ZORVIK_HISCORE_SERVER is joined to the literals around it, so it has to be a string literal.
  return "Usage: zorvik [--scale N] [--hiscore HOST[:PORT]]\n"
         "Zorvik, a maze arcade game: collect the bones, dodge the penguins.\n"
         "  --scale N               open the window N times 640x480 (1 to 8; also ZORVIK_SCALE=N)\n"
         "  --hiscore HOST[:PORT]   the hiscore server (port 80 unless given); else ZORVIK_HISCORE_HOST\n"
         "                          and ZORVIK_HISCORE_PORT, else a line hiscore=HOST[:PORT] in the\n"
         "                          settings file " +
         SettingsFilePlace() +
         ",\n"
         "                          else " ZORVIK_HISCORE_SERVER
         "\n"
         "  --help                  print this text and exit\n"
         "  --version               print the version and exit\n"
         "Keys: W A S D or the arrows walk, SPACE drops a fish, 1 starts, 0 pauses, 5 switches the\n"
         "sound, Alt+Enter or F11 switches fullscreen, Escape quits. A game controller plays too.\n";
}

// std::from_chars takes no leading blanks or '+', and the end check refuses trailing text, so "3",
// not "3x", " 3" or "+3", is read; "" fails the empty check, "0" and "9" fail the range. On
// failure *scale is left as it was.
bool ParseScale(const char* text, int* scale) {
  const char* end = text + std::strlen(text);
  int value = 0;
  const auto [at, error] = std::from_chars(text, end, value);
  if (error != std::errc() || at != end || end == text || value < 1 || value > kMaxWindowScale) return false;
  *scale = value;
  return true;
}

// Every refusal has one form, e.g. "zorvik: unknown option ...; see zorvik --help" and a line end.
CommandLineChoice Refuse(const std::string& reason) {
  CommandLineChoice choice;
  choice.action = CommandLineChoice::Action::Refuse;
  choice.text = "zorvik: " + reason + "; see zorvik --help\n";
  return choice;
}

}  // namespace

CommandLineChoice ParseCommandLine(int argc, const char* const* argv, const char* scaleSetting) {
  CommandLineChoice choice;
  // An empty ZORVIK_SCALE counts as unset; a bad one refuses before any argument is looked at,
  // even --help.
  if (scaleSetting != nullptr && scaleSetting[0] != '\0' && !ParseScale(scaleSetting, &choice.windowScale))
    return Refuse("ZORVIK_SCALE must be a whole number from 1 to 8");
  // Arguments are taken in order and the first refusal ends the parse, so "--bogus --help" refuses
  // while "--help --bogus" prints the help.
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--help" || argument == "-h") {
      choice.action = CommandLineChoice::Action::PrintHelp;
      choice.text = HelpText();
      return choice;
    }
    if (argument == "--version") {
      choice.action = CommandLineChoice::Action::PrintVersion;
      choice.text = "zorvik " ZORVIK_VERSION "\n";
      return choice;
    }
    // rfind with position 0 only tests whether the argument begins with "--hiscore=".
    if (argument == "--hiscore" || argument.rfind("--hiscore=", 0) == 0) {
      if (argument == "--hiscore" && i + 1 >= argc) return Refuse("--hiscore needs HOST or HOST:PORT");
      // The text is kept as given; the parsed server only decides whether it is accepted and is
      // then dropped.
      choice.hiscoreServer = argument == "--hiscore" ? argv[++i] : argument.substr(std::strlen("--hiscore="));
      HiScoreServer server;
      if (!ParseHiScoreServer(choice.hiscoreServer, &server))
        return Refuse("--hiscore takes HOST or HOST:PORT with PORT from 1 to 65535, not " +
                      Quoted(choice.hiscoreServer));
      continue;
    }
    const char* value = nullptr;
    if (argument == "--scale") {
      if (i + 1 >= argc) return Refuse("--scale needs a number");
      value = argv[++i];
    } else if (argument.rfind("--scale=", 0) == 0) {
      value = argv[i] + std::strlen("--scale=");
    } else {
      return Refuse("unknown option " + Quoted(argument));
    }
    // Each accepted --scale overwrites the value taken from ZORVIK_SCALE or an earlier --scale, so
    // the last one wins.
    if (!ParseScale(value, &choice.windowScale)) return Refuse("--scale takes a whole number from 1 to 8");
  }
  // With no option given, the choice is Play with scale 1 and no hiscore server.
  return choice;
}

}  // namespace zorvik
