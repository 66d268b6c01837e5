// A playable copy of the built game for end-to-end runs: the executable and its media in a
// folder of a test's own, with a local hiscore table of low scores that any real game beats.
#pragma once

#include <string>

#include "tests/support/test_support.h"

namespace kvn::test {

// Copies build/zorvik and build/Media into tmp/game (without a previous global table) and writes
// a hiscore file whose ten rows "LOW0".."LOW9" score 1 to 10, all sent, or all waiting to be sent
// when `sent` is false. Returns the folder.
std::string CopyGameWithLowScores(const TempDir& tmp, bool sent = true);

// Runs the copy headless with the script, its temporary folder and working folder tmp, asking the
// hiscore server on 127.0.0.1 at hiscorePort; the options' time-out, signal and environment are
// kept (a variable the options set wins).
ProcessResult RunGameCopy(const std::string& game, const TempDir& tmp, const std::string& script, int hiscorePort,
                          ProcessOptions options = {});

// A script that starts a game, walks the dog to a few bones, quits to game over, types the name
// "E2E", and is back at the title by frame 430.
extern const char* const kPlayAndEnterE2E;

}  // namespace kvn::test
