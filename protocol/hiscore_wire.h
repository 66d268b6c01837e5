// The hiscore wire contract between the game and its server: the two paths, the write's parameter
// names, the key that encrypts every name and score exchanged, and the online table's lines (per
// entry its id, name and score, each on a line ending in CR LF, then the end line).
#pragma once

namespace hiscore_wire {

inline constexpr char kTablePath[] = "/123/oerynread.php";
inline constexpr char kWritePath[] = "/123/oerynwrite.php";
inline constexpr char kNameParameter[] = "isoud";
inline constexpr char kScoreParameter[] = "eakcs";
inline constexpr char kOnlineKey[] = "7rezomib";
inline constexpr char kTableEnd[] = "eof";
inline constexpr char kLineEnd[] = "\r\n";

}  // namespace hiscore_wire
