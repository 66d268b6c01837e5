// The two views of the stored entries: the online table the game downloads and the HTML page
// for people.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hiscore {

struct Entry {
  std::int64_t id = 0;
  std::string name;
  std::int64_t score = 0;
};

// Entries best first. The game reads the first ten.
inline constexpr int kOnlineTableSize = 10;
inline constexpr int kPageTableSize = 100;

// Per entry three lines (its id, the name and the score each encrypted with the online key),
// then the line "eof"; lines end with CR LF.
std::string FormatOnlineTable(const std::vector<Entry>& entries);

// A self-contained page listing `entries` in order, their names escaped.
std::string FormatPage(const std::vector<Entry>& entries);

std::string EscapeHtml(const std::string& text);

}  // namespace hiscore
