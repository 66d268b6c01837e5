// The hiscore server's host and port from the command line, the environment, the player's settings
// file and the build's default.
#include "game/hiscore_server.h"

#include <charconv>
#include <cstdlib>

#include "game/game_state.h"
#include "game/quoted.h"
#include "runtime/base/base.h"

namespace zorvik {

std::string HiScoreServerOption;

namespace {

constexpr size_t kHostMaxLength = 253;

bool ParsePort(const std::string& text, int* port) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || at != end || value < 1 || value > 65535) return false;
  *port = value;
  return true;
}

bool IsHostCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
}

bool IsSet(const char* value) { return value != nullptr && value[0] != '\0'; }

HiScoreServerChoice Refuse(std::string error) {
  HiScoreServerChoice choice;
  choice.ok = false;
  choice.error = std::move(error);
  return choice;
}

}  // namespace

bool ParseHiScoreServer(const std::string& text, HiScoreServer* server) {
  const size_t colon = text.find(':');
  HiScoreServer parsed;
  parsed.host = text.substr(0, colon);
  if (parsed.host.empty() || parsed.host.size() > kHostMaxLength) return false;
  for (const char c : parsed.host)
    if (!IsHostCharacter(c)) return false;
  if (colon != std::string::npos && !ParsePort(text.substr(colon + 1), &parsed.port)) return false;
  *server = parsed;
  return true;
}

HiScoreServerChoice ChooseHiScoreServer(const char* commandLine, const char* hostVariable, const char* portVariable,
                                        const std::string& settingsFile) {
  HiScoreServerChoice choice;
  if (!ParseHiScoreServer(ZORVIK_HISCORE_SERVER, &choice.server))
    return Refuse("the build's hiscore server '" ZORVIK_HISCORE_SERVER "' is not HOST or HOST:PORT");

  const SettingsFileContent settings = ReadSettingsFile(settingsFile);
  if (settings.refused) return Refuse(settings.error);
  choice.notes = settings.notes;
  if (!settings.hiscore.empty() && !ParseHiScoreServer(settings.hiscore, &choice.server)) {
    return Refuse(Escaped(settingsFile) + ": hiscore = " + Quoted(settings.hiscore) +
                  " is not HOST or HOST:PORT (PORT from 1 to 65535)");
  }

  if (IsSet(hostVariable)) {
    HiScoreServer host;
    if (!ParseHiScoreServer(hostVariable, &host) || std::string(hostVariable).find(':') != std::string::npos)
      return Refuse("ZORVIK_HISCORE_HOST " + Quoted(hostVariable) + " is not a host name");
    choice.server.host = host.host;
  }
  if (IsSet(portVariable) && !ParsePort(portVariable, &choice.server.port))
    return Refuse("ZORVIK_HISCORE_PORT " + Quoted(portVariable) + " is not a port from 1 to 65535");

  if (IsSet(commandLine) && !ParseHiScoreServer(commandLine, &choice.server))
    return Refuse("--hiscore " + Quoted(commandLine) + " is not HOST or HOST:PORT (PORT from 1 to 65535)");
  return choice;
}

void ReadHiScoreServerSetting() {
  const HiScoreServerChoice choice =
      ChooseHiScoreServer(HiScoreServerOption.c_str(), std::getenv("ZORVIK_HISCORE_HOST"),
                          std::getenv("ZORVIK_HISCORE_PORT"), SettingsFilePath());
  if (!choice.ok) return;
  for (const std::string& note : choice.notes) kvn::WriteLogF("%s\n", note.c_str());
  HiScoreHost = choice.server.host.c_str();
  HiScorePort = choice.server.port;
}

}  // namespace zorvik
