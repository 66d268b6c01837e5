// The two requests of the hiscore server: "/123/oerynread.php" saved as "global.ini" (entries of
// three lines, then "eof") and "/123/oerynwrite.php?isoud=NAME&eakcs=SCORE" saved as "result".
// Only a 2xx answer counts: an error page (a busy server's 503, a write limit's 429) is a failed
// exchange, and a table that arrives without its "eof" line counts as a failed download.
#include "game/online_hiscores.h"

#include "game/data_folders.h"
#include "game/game_state.h"
#include "protocol/hiscore_wire.h"
#include "runtime/app/app.h"
#include "runtime/files/files.h"
#include "runtime/net/net.h"

namespace zorvik {

namespace {

constexpr const char* kPlaceholderName = "----------";

// A top-ten table is a few hundred bytes; anything far beyond that is not a table, and growing
// OnlineEntries one element at a time over it would take without end.
constexpr int64_t kTableMaxBytes = 64 * 1024;
// The answer to an upload is never read; a short one is all a server has to say.
constexpr int64_t kUploadAnswerMaxBytes = 4 * 1024;
constexpr int32_t kTableTimeoutMs = 3000;

// One request to the hiscore server, its answer saved to the file: 1 when the transfer completed
// with a 2xx status, else 0. The time-out bounds the whole transfer, so that a slow server cannot
// hold the game for longer.
int32_t AskServer(const kvn::RtString& path, const char* file, int32_t timeoutMs, int64_t maxBytes) {
  const kvn::HttpResponseLimits limits{.maxDurationMs = timeoutMs, .maxBytes = maxBytes};
  const int32_t done = kvn::HttpDownload(HiScoreHost, path, HiScorePort, DataFile(file), timeoutMs, limits);
  const int32_t status = kvn::HttpLastStatus();
  return done != 0 && status >= 200 && status <= 299 ? 1 : 0;
}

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
    if (LineText == hiscore_wire::kTableEnd) {
      complete = true;
      break;
    }
    kvn::ResizeArray(OnlineEntries, n + 1);
    OnlineEntries(n).ServerValue = kvn::ToNumber(LineText);
    if (kvn::EndOfChannel(1) != 0) break;
    LineText = kvn::ReadLine(1);
    OnlineEntries(n).Name = kvn::DecryptText(hiscore_wire::kOnlineKey, LineText);
    if (kvn::EndOfChannel(1) != 0) break;
    LineText = kvn::ReadLine(1);
    OnlineEntries(n).Score = kvn::ToNumber(kvn::DecryptText(hiscore_wire::kOnlineKey, LineText));
  }
  kvn::CloseChannel(1);
  return complete;
}

}  // namespace

double CheckOnlineHiScore() {
  OnlineOk = AskServer(hiscore_wire::kTablePath, "global.ini", kTableTimeoutMs, kTableMaxBytes);
  if (OnlineOk != 0 && !TakeOnlineTable()) OnlineOk = 0;
  if (OnlineOk == 0) FillPlaceholders();
  return 0;
}

bool TakeOnlineTable() {
  if (!ReadOnlineTable()) return false;
  kvn::SortArray(OnlineEntries);
  // The empty record the download starts from is no entry and takes no row; wherever the sort put
  // it among entries that score 0 too, the first empty one met is passed over.
  bool emptyPassed = false;
  double j = OnlineEntries.dim0 - 1;
  for (double i = 9; i >= 0; --i, --j) {
    if (!emptyPassed && j >= 0 && OnlineEntries(j).Score == 0 && OnlineEntries(j).Name.empty()) {
      emptyPassed = true;
      --j;
    }
    if (j >= 0) {
      OnlineScores(i) = OnlineEntries(j).Score;
      OnlineNames(i) = OnlineEntries(j).Name;
    } else {
      OnlineScores(i) = 0;
      OnlineNames(i) = kPlaceholderName;
    }
  }
  return true;
}

void UploadHiScores(bool atStartUp) {
  UploadedAny = 0;
  // After a row the server did not take (no answer, or one other than 2xx), the pass asks it
  // nothing more: the rows after it stay unsent for the next pass, so a server that is down or busy
  // costs one upload time-out a pass rather than one a row.
  bool gaveUp = false;
  for (double i = 0; i <= 9; ++i) {
    if (!gaveUp && HiScores(i) > OnlineScores(0) && HiScoreSent(i) == 0) {
      UploadedAny = 1;
      LineText = kvn::EncryptText(hiscore_wire::kOnlineKey, HiScoreNames(i)) + "&" + hiscore_wire::kScoreParameter +
                 "=" + kvn::EncryptText(hiscore_wire::kOnlineKey, kvn::RtString(HiScores(i)));
      OnlineOk =
          AskServer(kvn::RtString(hiscore_wire::kWritePath) + "?" + hiscore_wire::kNameParameter + "=" + LineText,
                    "result", kUploadTimeoutMs, kUploadAnswerMaxBytes);
      if (OnlineOk != 0) {
        HiScoreSent(i) = 1;
      } else {
        gaveUp = true;
      }
    }
    if (atStartUp) kvn::PresentFrame();
  }
}

}  // namespace zorvik
