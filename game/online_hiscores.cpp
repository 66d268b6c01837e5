// The two requests of the hiscore server: "/123/oerynread.php" saved as "global.ini" (entries of
// three lines, then "eof") and "/123/oerynwrite.php?isoud=NAME&eakcs=SCORE" saved as "result".
// A table that arrives without its "eof" line counts as a failed download.
#include "game/online_hiscores.h"

#include <cstdlib>
#include <cstring>

#include "game/data_folders.h"
#include "game/game_state.h"
#include "runtime/app/frame.h"
#include "runtime/files/cipher.h"
#include "runtime/files/file_channels.h"
#include "runtime/net/http.h"

namespace zorvik {

namespace {

constexpr const char* kPlaceholderName = "----------";

// A top-ten table is a few hundred bytes; anything far beyond that is not a table, and growing
// OnlineEntries one element at a time over it would take without end.
constexpr int64_t kTableMaxBytes = 64 * 1024;

void FillPlaceholders() {
  for (double i = 0; i <= 9; ++i) {
    OnlineScores(i) = 0;
    OnlineNames(i) = kPlaceholderName;
  }
}

// Reads "global.ini" into OnlineEntries; false when the file ends before its "eof" line.
bool ReadOnlineTable() {
  kvn::DimArray(OnlineEntries, 1);
  if (kvn::OpenChannel(1, DataFile("global.ini"), 1) == 0) return false;
  bool complete = false;
  for (double n = 1; kvn::EndOfChannel(1) == 0; ++n) {
    LineText = kvn::ReadLine(1);
    if (LineText == "eof") {
      complete = true;
      break;
    }
    kvn::ResizeArray(OnlineEntries, n + 1);
    OnlineEntries(n).ServerValue = kvn::ToNumber(LineText);
    if (kvn::EndOfChannel(1) != 0) break;
    LineText = kvn::ReadLine(1);
    OnlineEntries(n).Name = kvn::DecryptText(kOnlineKey, LineText);
    if (kvn::EndOfChannel(1) != 0) break;
    LineText = kvn::ReadLine(1);
    OnlineEntries(n).Score = kvn::ToNumber(kvn::DecryptText(kOnlineKey, LineText));
  }
  kvn::CloseChannel(1);
  return complete;
}

}  // namespace

void ReadHiScoreServerSetting() {
  if (const char* host = std::getenv("ZORVIK_HISCORE_HOST"); host != nullptr && host[0] != 0) HiScoreHost = host;
  if (const char* port = std::getenv("ZORVIK_HISCORE_PORT"); port != nullptr) {
    char* end = nullptr;
    const long value = std::strtol(port, &end, 10);
    if (end != port && *end == 0 && value >= 1 && value <= 65535) HiScorePort = static_cast<double>(value);
  }
}

double CheckOnlineHiScore() {
  kvn::HttpResponseLimits limits;
  limits.maxBytes = kTableMaxBytes;
  OnlineOk = kvn::HttpDownload(HiScoreHost, "/123/oerynread.php", HiScorePort, DataFile("global.ini"), 3000, limits);
  if (OnlineOk != 0 && !ReadOnlineTable()) OnlineOk = 0;
  if (OnlineOk == 0) {
    FillPlaceholders();
    return 0;
  }
  kvn::SortArray(OnlineEntries);
  double j = OnlineEntries.dim0 - 1;
  for (double i = 9; i >= 0; --i, --j) {
    if (j >= 0) {
      OnlineScores(i) = OnlineEntries(j).Score;
      OnlineNames(i) = OnlineEntries(j).Name;
    } else {
      OnlineScores(i) = 0;
      OnlineNames(i) = kPlaceholderName;
    }
  }
  return 0;
}

void UploadHiScores(bool atStartUp) {
  UploadedAny = 0;
  for (double i = 0; i <= 9; ++i) {
    if (HiScores(i) > OnlineScores(0) && HiScoreSent(i) == 0) {
      UploadedAny = 1;
      LineText = kvn::EncryptText(kOnlineKey, HiScoreNames(i)) + "&eakcs=" +
                 kvn::EncryptText(kOnlineKey, kvn::RtString(HiScores(i)));
      OnlineOk = kvn::HttpDownload(HiScoreHost, kvn::RtString("/123/oerynwrite.php?isoud=") + LineText, HiScorePort,
                                   DataFile("result"), 5000);
      if (OnlineOk != 0) HiScoreSent(i) = 1;
    }
    if (atStartUp) kvn::PresentFrame();
  }
}

}  // namespace zorvik
