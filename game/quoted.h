// Values from outside the game (the command line, the environment, the settings file) as the game's
// one-line messages show them: quoted, with control characters escaped and long values cut, so that
// a message stays one line of readable text whatever the value holds.
#pragma once

#include <string>
#include <string_view>

namespace zorvik {

// The most bytes of a value a message shows.
inline constexpr size_t kQuotedMaxBytes = 64;

// 'value' with LF, CR and tab as \n, \r and \t, any other control character and any byte that is no
// printable UTF-8 as \xHH; a value longer than kQuotedMaxBytes shows its start, "..." and its size:
// 'aaaa...' (131000 bytes).
std::string Quoted(std::string_view value);

// The value escaped as Quoted does, whole and without quotes: for a file's path.
std::string Escaped(std::string_view value);

}  // namespace zorvik
