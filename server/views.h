// The views of the stored entries: the online table the game downloads, the HTML page for
// people and the JSON rows the page refreshes itself from.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hiscore {

struct Entry {
  std::int64_t id = 0;
  std::string name;
  std::int64_t score = 0;
  std::int64_t storedAt = 0;  // seconds since 1970 (UTC); 0 when not known
};

// Entries best first. The game reads the first ten.
inline constexpr int kOnlineTableSize = 10;
inline constexpr int kPageTableSize = 100;

// Per entry three lines (its id, the name and the score each encrypted with the online key),
// then the line "eof"; lines end with CR LF.
std::string FormatOnlineTable(const std::vector<Entry>& entries);

// A self-contained page listing `entries` in order (rank, name, score, date), their names
// escaped; it renews its rows from FormatTopJson's rows every few seconds.
std::string FormatPage(const std::vector<Entry>& entries);

// {"entries":[{"rank":1,"name":"...","score":N,"stored":"YYYY-MM-DDTHH:MM:SSZ" or null},...]}
// for the first `count` of `entries`.
std::string FormatTopJson(const std::vector<Entry>& entries, int count);

// "YYYY-MM-DDTHH:MM:SSZ"; empty for 0.
std::string FormatUtcTime(std::int64_t secondsSince1970);

std::string EscapeHtml(const std::string& text);

}  // namespace hiscore
