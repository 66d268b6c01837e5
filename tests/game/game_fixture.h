// Shared by the game tests: the runtime started in-process on a headless window (optionally with
// a script of input), the game's arrays dimensioned, hand-made maps set into TileMap, and the
// game's globals put back to a known state.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/headless_runtime.h"

namespace zorvik::test {

// A map as 15 rows of 20 characters: '#' wall (kind 1), '=' wall (kind 2), anything else floor.
void SetMap(const std::vector<std::string>& rows);
// Floor inside a border of walls.
void SetOpenMap();

// Dimensions the arrays and sets every scalar of the game to a fresh game's values, the dog on
// (10, 7) standing, no penguins, no bones, three fish carried, sound off, no exchange with the
// hiscore server yet.
void ResetGame();

// The music that runs now: "music" for the game's long piece ("music.mp3"), "null" for the short
// one played to silence it, "" when none runs.
std::string MusicPlaying();
// True while any buffer of the sound slot plays.
bool SlotPlaying(int slot);

// The runtime started headless with the temporary folder as TMPDIR and as the current directory.
class GameTest : public ::testing::Test {
 protected:
  void SetUp() override { StartRuntime(""); }
  // Starts the runtime; the script (KVN_SCRIPT lines) is fed to the frames from the first one on.
  void StartRuntime(const std::string& script);
  // Copies the built media folder into the temporary folder as "Media".
  void CopyMedia();
  // Copies the media and makes their folder the current one, as the main program does, so that
  // music plays by name and sounds load into their slots.
  void EnterMedia();

  kvn::test::HeadlessRuntime runtime;
  const kvn::test::TempDir& tmp = runtime.tmp();
};

}  // namespace zorvik::test
