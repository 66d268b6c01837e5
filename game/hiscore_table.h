// The local table of the ten best scores: its default rows, the encrypted hiscore file and its
// loading, the name entry screen with the insertion of a new row (NewHiScore), and SaveHiScore.
#pragma once

#include "runtime/values/values.h"

namespace zorvik {

// The key of every line of the hiscore file.
inline constexpr const char* kHiScoreFileKey = "9k2v7m5qx";

// Ten rows of "BRISKWELL" with 1000 to 10000, all marked as sent.
void SetDefaultHiScores();
// Reads HiScoreFile over the rows: whole rows (three lines each) in file order. A missing file
// keeps the rows and is written from them; a short file replaces only the rows it holds; a file
// that exists but cannot be opened keeps the rows and stays as it is.
void LoadHiScores();

double NewHiScore();
double SaveHiScore();

// One typed character of the name entry (TypedKey) applied to EntryName; Temp becomes 1 when Enter
// finishes the entry.
void NameEntryKey();
void PaintNameEntry();
// Places PlayerScore with EntryName (or "BRISKWELL" for an empty name) as an unsent row: below any
// equal score, the lowest row falling out.
void InsertHiScore();
// The local half of SaveHiScore: the table as 30 encrypted lines, written to a new file beside
// HiScoreFile and renamed over it. False (the old file untouched) when it cannot be written.
bool WriteHiScoreFile();

}  // namespace zorvik
