// LAN tag: two players on one network, one process each. Every frame each process sends its own
// player's place in one UDP datagram and draws both players from what it last heard; whoever is "it"
// passes it on by touching the other. Shows UDP sockets that never wait, a check of every datagram
// (size, sender, contents), and a program's own command line beside the runtime's.
//
//   lan-tag [--player 1|2] [--port PORT] [--peer HOST:PORT]
//
// or LAN_TAG_PLAYER, LAN_TAG_PORT and LAN_TAG_PEER (the command line wins). Player 1 listens on port
// 40001 and player 2 on 40002 unless told otherwise; the peer defaults to the other one on this machine.
#include "runtime/app/app.h"
#include "runtime/base/base.h"
#include "runtime/gfx/gfx.h"
#include "runtime/input/input.h"
#include "runtime/net/net.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using kvn::RtString;

constexpr int kPacketSize = 8;          // "LT", player, tag count, x and y (16 bits each, low byte first)
constexpr int kMostPacketsAFrame = 32;  // the rest wait for the next frame
constexpr int kSize = 24, kStep = 4, kCooldownFrames = 60;
constexpr int kLeft = 20, kTop = 40, kRight = 620, kBottom = 440;  // the field
constexpr double kColours[3] = {0, 0x3030E0, 0xE07030};            // 0x00BBGGRR: player 1 red, player 2 blue
constexpr int kScanW = 17, kScanA = 30, kScanS = 31, kScanD = 32, kUp = 200, kLeftKey = 203, kRightKey = 205,
              kDown = 208;

struct Player {
  int x, y;
};

// The choices of the command line or the environment.
int Me = 1;
int LocalPort = 0;
std::string PeerHost = "127.0.0.1";
int PeerPortNumber = 0;

Player Players[3] = {{0, 0}, {120, 228}, {496, 228}};
int TagCount = 0;  // even: player 1 is "it"; only the player who is "it" counts it on
int Cooldown = 0;  // frames before a new "it" may tag
int Socket = -1;
double PeerIp = -1;
bool HeardPeer = false;
int Ignored = 0;  // datagrams of the wrong size, from an unknown sender or with wrong contents
RtString Problem;

int Peer() { return 3 - Me; }
int It() { return TagCount % 2 == 0 ? 1 : 2; }

// ---- Choices: numbers and names of bounded length only ------------------------------------------

bool ParsePort(const char* text, int* port) {
  const size_t length = std::strlen(text);
  if (length == 0 || length > 5 || std::strspn(text, "0123456789") != length) return false;
  *port = std::atoi(text);
  return *port >= 1 && *port <= 65535;
}

bool ParsePeer(const char* text) {
  const char* colon = std::strrchr(text, ':');
  const size_t hostLength = colon == nullptr ? 0 : static_cast<size_t>(colon - text);
  if (hostLength == 0 || hostLength > 253 ||
      std::strspn(text, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789.-") != hostLength)
    return false;
  PeerHost.assign(text, hostLength);
  return ParsePort(colon + 1, &PeerPortNumber);
}

// Takes one choice; false with a message when the value is not one.
bool Choose(const std::string& name, const char* value) {
  if (name == "player" && (std::strcmp(value, "1") == 0 || std::strcmp(value, "2") == 0)) {
    Me = value[0] - '0';
    return true;
  }
  if (name == "port" && ParsePort(value, &LocalPort)) return true;
  if (name == "peer" && ParsePeer(value)) return true;
  const char* rule = name == "player" ? "1 or 2"
                     : name == "port" ? "a number from 1 to 65535"
                                      : "HOST:PORT, a host name or address and a port from 1 to 65535";
  std::fprintf(stderr, "lan-tag: the %s must be %s, not '%.80s'\n", name.c_str(), rule, value);
  return false;
}

bool ReadChoices(int argc, char** argv) {
  const char* const variables[][2] = {{"player", "LAN_TAG_PLAYER"}, {"port", "LAN_TAG_PORT"}, {"peer", "LAN_TAG_PEER"}};
  for (const auto& [name, variable] : variables) {
    if (const char* value = std::getenv(variable); value != nullptr && !Choose(name, value)) return false;
  }
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if ((option != "--player" && option != "--port" && option != "--peer") || i + 1 >= argc) {
      std::fprintf(stderr, "usage: lan-tag [--player 1|2] [--port PORT] [--peer HOST:PORT]\n");
      return false;
    }
    if (!Choose(option.substr(2), argv[++i])) return false;
  }
  if (LocalPort == 0) LocalPort = 40000 + Me;
  if (PeerPortNumber == 0) PeerPortNumber = 40000 + Peer();
  return true;
}

// ---- The datagrams -----------------------------------------------------------------------------

RtString Packet() {
  const Player& p = Players[Me];
  const char bytes[kPacketSize] = {'L',
                                   'T',
                                   static_cast<char>(Me),
                                   static_cast<char>(TagCount),
                                   static_cast<char>(p.x & 0xFF),
                                   static_cast<char>(p.x >> 8),
                                   static_cast<char>(p.y & 0xFF),
                                   static_cast<char>(p.y >> 8)};
  return RtString(bytes, kPacketSize);
}

// Takes what waits, at most kMostPacketsAFrame datagrams; never waits itself.
void Receive() {
  RtString datagram;
  for (int n = 0; n < kMostPacketsAFrame && Socket >= 0; ++n) {
    const int32_t count = kvn::ReceiveOnSocket(Socket, datagram, kPacketSize + 1);  // longer ones show
    if (count == -2) return;                                                        // nothing waits
    if (count < 0) continue;
    if (count != kPacketSize || kvn::PeerAddress(Socket) != PeerIp || kvn::PeerPort(Socket) != PeerPortNumber) {
      ++Ignored;
      continue;
    }
    const auto* b = reinterpret_cast<const unsigned char*>(datagram.c_str());
    const int x = b[4] | b[5] << 8, y = b[6] | b[7] << 8;
    if (b[0] != 'L' || b[1] != 'T' || b[2] != Peer() || x < kLeft || x > kRight - kSize || y < kTop ||
        y > kBottom - kSize) {
      ++Ignored;
      continue;
    }
    if (!HeardPeer) kvn::WriteLogF("lan-tag: heard player %d\n", Peer());
    HeardPeer = true;
    Players[Peer()] = {x, y};
    if (b[3] == static_cast<unsigned char>(TagCount + 1)) {  // the peer tagged this player
      TagCount = b[3];
      Cooldown = kCooldownFrames;
    }
  }
}

// ---- The game ----------------------------------------------------------------------------------

void Move() {
  Player& p = Players[Me];
  const auto held = [](int a, int b) { return kvn::KeyState(a) != 0 || kvn::KeyState(b) != 0; };
  p.x = std::clamp(p.x + (held(kRightKey, kScanD) - held(kLeftKey, kScanA)) * kStep, kLeft, kRight - kSize);
  p.y = std::clamp(p.y + (held(kDown, kScanS) - held(kUp, kScanW)) * kStep, kTop, kBottom - kSize);
  if (Cooldown > 0) --Cooldown;
  const Player& other = Players[Peer()];
  const bool touching = std::abs(p.x - other.x) < kSize && std::abs(p.y - other.y) < kSize;
  if (It() == Me && HeardPeer && touching && Cooldown == 0) {
    TagCount = (TagCount + 1) % 256;
    Cooldown = kCooldownFrames;
  }
}

void Draw() {
  kvn::DrawLine(kLeft - 1, kTop - 1, kRight, kTop - 1, 0x808080);
  kvn::DrawLine(kRight, kTop - 1, kRight, kBottom, 0x808080);
  kvn::DrawLine(kRight, kBottom, kLeft - 1, kBottom, 0x808080);
  kvn::DrawLine(kLeft - 1, kBottom, kLeft - 1, kTop - 1, 0x808080);
  for (int n = 1; n <= 2; ++n) {
    const Player& p = Players[n];
    if (n == Peer() && !HeardPeer) continue;
    if (n == It()) kvn::DrawRect(p.x - 4, p.y - 4, kSize + 8, kSize + 8, 0x30E0F0);
    kvn::DrawRect(p.x, p.y, kSize, kSize, kColours[n]);
    kvn::PrintText(RtString(n == Me ? "YOU" : "PEER") + (n == It() ? " (IT)" : ""), p.x - 4, p.y - 16, 0);
  }
  kvn::PrintText(RtString("PLAYER ") + Me + ": ARROW KEYS OR WASD MOVE, TOUCH THE OTHER WHEN YOU ARE IT", 8, 8, 0);
  kvn::PrintText(!Problem.empty() ? Problem
                 : HeardPeer      ? RtString("PLAYER ") + Peer() + " AT " + PeerHost.c_str() + " PLAYS"
                                  : RtString("WAITING FOR PLAYER ") + Peer() + " AT " + PeerHost.c_str(),
                 8, 456, 0);
}

double OnQuit() {
  kvn::WriteLogF("lan-tag: ignored %d datagrams\n", Ignored);
  return 0;
}

void SetProjectSettings() {
  kvn::ProjectSettings().screenWidth = 640;
  kvn::ProjectSettings().screenHeight = 480;
  kvn::ProjectSettings().frameRate = 60;
  kvn::AppId() = Me == 1 ? "Kelvane_LAN_Tag_1" : "Kelvane_LAN_Tag_2";
}

double MainProgram() {
  kvn::SetFrameLimit(30);
  kvn::SetAutoPause(0);  // both windows keep playing without the focus
  kvn::SetClearColour(0x202020);
  kvn::WriteLogF("lan-tag: player %d on port %d, peer %s:%d\n", Me, LocalPort, PeerHost.c_str(), PeerPortNumber);
  kvn::SocketStartup();
  PeerIp = kvn::ResolveHost(PeerHost.c_str());  // a name that finds no answer gives up within 10 s
  Socket = PeerIp == -1 ? -1 : kvn::OpenUdp(LocalPort);
  if (Socket < 0) {
    Problem =
        PeerIp == -1 ? RtString("CANNOT FIND ") + PeerHost.c_str() : RtString("CANNOT OPEN UDP PORT ") + LocalPort;
    kvn::WriteLogF("lan-tag: %s (%s)\n", Problem.c_str(), kvn::SocketErrorText().c_str());
  }
  for (;;) {
    Receive();
    Move();
    if (Socket >= 0) kvn::SendUdp(Socket, Packet(), PeerIp, PeerPortNumber);
    Draw();
    kvn::PresentFrame();
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (!ReadChoices(argc, argv)) return 2;
  static const kvn::ScriptFunctionEntry callbacks[] = {{OnQuit, "KVN_ON_QUIT"}, {nullptr, nullptr}};
  static const kvn::ProgramDefinition program{SetProjectSettings, MainProgram, callbacks};
  return kvn::ProgramEntry(argc, argv, program);
}
