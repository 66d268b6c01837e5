// The hiscore server's host and port from the command line, the environment, the player's settings
// file (read through the runtime's INI store, then closed unchanged) and the build's default.
#include "game/hiscore_server.h"

#include <charconv>
#include <cstdlib>

#include "game/game_state.h"
#include "runtime/files/files.h"

namespace zorvik {

std::string HiScoreServerOption;

namespace {

// A settings file holds a few lines; anything larger is not one.
constexpr int32_t kSettingsFileMaxBytes = 64 * 1024;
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

// "/x", or on Windows also "C:/x" and "C:\x".
bool IsAbsolute(const char* path, bool windows) {
  const bool drive = ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) && path[1] == ':' &&
                     (path[2] == '/' || path[2] == '\\');
  return path[0] == '/' || (windows && drive);
}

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

std::string SettingsFilePath() {
  const bool windows = kvn::PlatformQuery("") == "WIN32";
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (IsSet(config) && IsAbsolute(config, windows)) return std::string(config) + "/zorvik/zorvik.ini";
  // Windows keeps a player's settings in the roaming application data, beside the game's own files.
  if (windows) {
    kvn::RtString appData = kvn::GetEnv("APPDATA");
    if (appData.length > 0) {
      kvn::ToForwardSlashes(appData);
      return std::string(appData.c_str()) + "/Zorvik/zorvik.ini";
    }
  }
  const char* home = std::getenv("HOME");
  if (!IsSet(home)) return "";
  return std::string(home) + "/.config/zorvik/zorvik.ini";
}

HiScoreServerChoice ChooseHiScoreServer(const char* commandLine, const char* hostVariable, const char* portVariable,
                                        const std::string& settingsFile) {
  HiScoreServerChoice choice;
  if (!ParseHiScoreServer(ZORVIK_HISCORE_SERVER, &choice.server))
    return Refuse("the build's hiscore server '" ZORVIK_HISCORE_SERVER "' is not HOST or HOST:PORT");

  if (!settingsFile.empty() && kvn::IsFile(settingsFile.c_str()) != 0) {
    const int32_t size = kvn::FileSize(settingsFile.c_str());
    if (size > kSettingsFileMaxBytes) return Refuse(settingsFile + ": larger than 64 KiB, not a settings file");
    kvn::OpenSettingsFile(settingsFile.c_str());
    const std::string value = kvn::GetSetting("", "hiscore", "").c_str();
    kvn::OpenSettingsFile("");  // unchanged: nothing is written
    if (!value.empty() && !ParseHiScoreServer(value, &choice.server))
      return Refuse(settingsFile + ": hiscore = '" + value + "' is not HOST or HOST:PORT (PORT from 1 to 65535)");
  }

  if (IsSet(hostVariable)) {
    HiScoreServer host;
    if (!ParseHiScoreServer(hostVariable, &host) || std::string(hostVariable).find(':') != std::string::npos)
      return Refuse(std::string("ZORVIK_HISCORE_HOST '") + hostVariable + "' is not a host name");
    choice.server.host = host.host;
  }
  if (IsSet(portVariable) && !ParsePort(portVariable, &choice.server.port))
    return Refuse(std::string("ZORVIK_HISCORE_PORT '") + portVariable + "' is not a port from 1 to 65535");

  if (IsSet(commandLine) && !ParseHiScoreServer(commandLine, &choice.server))
    return Refuse(std::string("--hiscore '") + commandLine + "' is not HOST or HOST:PORT (PORT from 1 to 65535)");
  return choice;
}

void ReadHiScoreServerSetting() {
  const HiScoreServerChoice choice =
      ChooseHiScoreServer(HiScoreServerOption.c_str(), std::getenv("ZORVIK_HISCORE_HOST"),
                          std::getenv("ZORVIK_HISCORE_PORT"), SettingsFilePath());
  if (!choice.ok) return;
  HiScoreHost = choice.server.host.c_str();
  HiScorePort = choice.server.port;
}

}  // namespace zorvik
