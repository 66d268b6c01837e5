// The online hiscore exchange: fetching the server's top ten (CheckOnlineHiScore) and the upload
// pass that sends local rows good enough for it, over HTTP GET with names and scores encrypted.
#pragma once

namespace zorvik {

// The key of every name and score exchanged with the server.
inline constexpr const char* kOnlineKey = "7rezomib";

double CheckOnlineHiScore();

// Reads the downloaded "global.ini" of the current folder into OnlineEntries and the best ten of
// them into OnlineScores and OnlineNames; false, leaving those two as they were, when the file ends
// before its "eof" line.
bool TakeOnlineTable();

// Sends every unsent local row above the tenth online score; at start-up a frame is presented
// after each row examined.
void UploadHiScores(bool atStartUp);

}  // namespace zorvik
