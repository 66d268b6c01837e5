// The online hiscore exchange: fetching the server's top ten (CheckOnlineHiScore) and the upload
// pass that sends local rows good enough for it, over HTTP GET with names and scores encrypted.
#pragma once

#include <cstdint>

namespace zorvik {

// The longest an upload of one row may take; a hiscore server answers a write it cannot store in
// time well before this (503), so that the game hears the refusal rather than giving up first.
inline constexpr int32_t kUploadTimeoutMs = 5000;

double CheckOnlineHiScore();

// Reads the downloaded "global.ini" of the current folder into OnlineEntries and the best ten of
// them into OnlineScores and OnlineNames; false, leaving those two as they were, when the file ends
// before its "eof" line.
bool TakeOnlineTable();

// Sends every unsent local row above the tenth online score; at start-up a frame is presented
// after each row examined.
void UploadHiScores(bool atStartUp);

}  // namespace zorvik
