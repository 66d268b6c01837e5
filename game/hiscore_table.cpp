// The hiscore table: defaults, the 30-line encrypted file (name, score and sent flag per row),
// the name entry screen and the insertion of a new row. The file is replaced only as a whole, so
// neither a crash nor a full disk can leave it half written.
#include "game/hiscore_table.h"

#include <cstdio>

#include "game/game_state.h"
#include "game/online_hiscores.h"
#include "runtime/app/app.h"
#include "runtime/base/base.h"
#include "runtime/files/files.h"
#include "runtime/gfx/gfx.h"
#include "runtime/input/input.h"

namespace zorvik {

namespace {

constexpr const char* kDefaultName = "BRISKWELL";

}  // namespace

void SetDefaultHiScores() {
  for (double i = 0; i <= 9; ++i) {
    HiScores(i) = 1000 * (i + 1);
    HiScoreNames(i) = kDefaultName;
    HiScoreSent(i) = 1;
  }
}

void LoadHiScores() {
  if (kvn::OpenChannel(1, HiScoreFile, 1) == 0) {
    // Only a file that is not there is made from the defaults; one that exists but cannot be read
    // is left for its owner to mend.
    if (kvn::IsFile(HiScoreFile) == 0) WriteHiScoreFile();
    return;
  }
  for (double i = 0; i <= 9; ++i) {
    kvn::RtString row[3];
    int lines = 0;
    for (; lines < 3 && kvn::EndOfChannel(1) == 0; ++lines) {
      LineText = kvn::ReadLine(1);
      row[lines] = kvn::DecryptText(kHiScoreFileKey, LineText);
    }
    if (lines < 3) break;
    HiScoreNames(i) = row[0];
    HiScores(i) = kvn::ToNumber(row[1]);
    HiScoreSent(i) = kvn::ToNumber(row[2]);
  }
  kvn::CloseChannel(1);
}

bool WriteHiScoreFile() {
  kvn::RtString content;
  for (double i = 0; i <= 9; ++i) {
    for (const kvn::RtString& field : {HiScoreNames(i), kvn::RtString(HiScores(i)), kvn::RtString(HiScoreSent(i))}) {
      content += kvn::EncryptText(kHiScoreFileKey, field);
      content += "\r\n";
    }
  }
  if (kvn::ReplaceFileContent(HiScoreFile, content) != 0) return true;
  kvn::WriteLogF("hiscore file %s could not be written; the table stays in memory\n", HiScoreFile.c_str());
  return false;
}

void PaintNameEntry() {
  kvn::DrawRect(0, 0, 640, 480, kBlack);
  kvn::PrintText("NEW HISCORE", 232, 64, 0);
  kvn::PrintText(kvn::RtString(PlayerScore), 320 - 8.0 * kvn::NumberTextLength(PlayerScore), 80, 0);
  kvn::PrintText("ENTER YOUR NAME WINNER", 144, 160, 0);
  kvn::PrintText(EntryName, 320 - kvn::TextWidth(EntryName, 1) / 2, 192, 1);
}

void NameEntryKey() {
  if (TypedKey == "\n") {
    while (kvn::KeyState(kScanEnter) != 0) kvn::PresentFrame();
    Temp = 1;
  } else if (TypedKey == "\b") {
    EntryName.Truncate(static_cast<int32_t>(EntryName.length) - 1);
  } else if (TypedKey >= "!" && TypedKey <= "~") {
    if (EntryName.length <= 8) EntryName += TypedKey;
  } else if (TypedKey == " ") {
    if (EntryName.length <= 8) EntryName += "_";
  }
}

void InsertHiScore() {
  double idx = 9;
  while (idx >= 0 && !(PlayerScore > HiScores(idx))) idx -= 1;
  if (idx < 0) return;
  for (double j = 0; j < idx; ++j) {
    HiScores(j) = HiScores(j + 1);
    HiScoreNames(j) = HiScoreNames(j + 1);
    HiScoreSent(j) = HiScoreSent(j + 1);
  }
  HiScores(idx) = PlayerScore;
  if (EntryName.empty()) EntryName = kDefaultName;
  HiScoreNames(idx) = EntryName;
  HiScoreSent(idx) = 0;
}

double NewHiScore() {
  kvn::SelectFont(0);
  EntryName = "";
  while (!kvn::ReadTypedKey().empty()) {
  }
  Temp = 0;
  while (Temp == 0) {
    PaintNameEntry();
    kvn::PresentFrame();
    TypedKey = kvn::ReadTypedKey();
    NameEntryKey();
  }
  InsertHiScore();
  SaveHiScore();
  return 0;
}

double SaveHiScore() {
  if (OnlineOk == 1) {
    kvn::PrintText("UPLOADING HISCORES TO SERVER", 96, 448, 0);
    kvn::PresentFrame();
    UploadHiScores(false);
  }
  if (UploadedAny == 1) CheckOnlineHiScore();
  WriteHiScoreFile();
  return 0;
}

}  // namespace zorvik
