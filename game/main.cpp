// Zorvik's process entry: answers --help and --version, takes the window scale and the hiscore
// server (refusing a wrong one before anything starts, saying what of the settings file it passed
// over), and hands the game's settings, main program and script table to the runtime.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/command_line.h"
#include "game/hiscore_server.h"
#include "game/program.h"

int main(int argc, char** argv) {
  const zorvik::CommandLineChoice choice = zorvik::ParseCommandLine(argc, argv, std::getenv("ZORVIK_SCALE"));
  switch (choice.action) {
    case zorvik::CommandLineChoice::Action::PrintHelp:
    case zorvik::CommandLineChoice::Action::PrintVersion: std::fputs(choice.text.c_str(), stdout); return 0;
    case zorvik::CommandLineChoice::Action::Refuse: std::fputs(choice.text.c_str(), stderr); return 2;
    case zorvik::CommandLineChoice::Action::Play: break;
  }
  zorvik::WindowScale = choice.windowScale;
  const zorvik::HiScoreServerChoice server =
      zorvik::ChooseHiScoreServer(choice.hiscoreServer.c_str(), std::getenv("ZORVIK_HISCORE_HOST"),
                                  std::getenv("ZORVIK_HISCORE_PORT"), zorvik::SettingsFilePath());
  if (!server.ok) {
    std::fprintf(stderr, "zorvik: %s\n", server.error.c_str());
    return 2;
  }
  for (const std::string& note : server.notes) std::fprintf(stderr, "zorvik: %s\n", note.c_str());
  zorvik::HiScoreServerOption = choice.hiscoreServer;
  return kvn::ProgramEntry(argc, argv, zorvik::Program());
}
