// The line store's single file: switching files (with write-back), reading through the general
// file locator with ReadLine's rules, and writing every line up to the highest one with CR LF.
#include "runtime/files/line_store.h"

#include <string>

#include "runtime/files/file_channels.h"
#include "runtime/files/file_locator.h"
#include "runtime/files/files_state.h"
#include "runtime/files/native_file.h"
#include "runtime/values/error_state.h"
#include "runtime/values/rt_math.h"

namespace kvn {
namespace {

void WriteBack() {
  if (!Files().lines.modified) return;
  Files().lines.modified = false;
  std::string text;
  for (int32_t i = 0; i <= Files().lines.highestLine; ++i) text += Files().lines.lines[i] + "\r\n";
  if (IsMemoryReference(Files().lines.writePath)) return;
  const FileHandle file = CreateNewFile(Files().lines.writePath);
  if (file == kNoFile) return;
  WriteFully(file, text.data(), text.size());
  platform::CloseFile(file);
}

// Makes the named file the current one; false when it had to be read and could not be found.
bool SwitchTo(const std::string& fileName) {
  // The exact name is compared, so the same file under another letter case is written back and
  // read again.
  if (fileName == Files().lines.fileName) return true;
  WriteBack();
  for (std::string& line : Files().lines.lines) line.clear();
  Files().lines.highestLine = -1;
  Files().lines.fileName = fileName;
  Files().lines.writePath = AbsolutePath(NativePath(fileName));
  std::string located;
  FileChannel record;
  // On failure the store stays on this name with empty lines, so the next call with it returns
  // true and no longer gives "NO_FILE".
  if (!LocateGeneralFile(fileName, &located) || !OpenLocatedForReading(record, located)) {
    SetLastError(kErrorNoSuchFile);
    return false;
  }
  std::string line;
  for (int32_t i = 0; i < kLineStoreLines && record.position < record.size && ReadLineFrom(record, &line); ++i) {
    Files().lines.lines[i] = line.substr(0, kLineStoreLineMax);
    Files().lines.highestLine = i;
  }
  CloseRecord(record);
  return true;
}

}  // namespace

RtString GetFileLine(const RtString& fileName, double index) {
  const bool switched = SwitchTo(fileName.c_str());
  const int32_t line = TruncateToInt32(index);
  if (line < 0 || line >= kLineStoreLines) {
    SetLastError(kErrorOutOfMemory);
    return "NO_DATA";
  }
  // The index is checked first, so a bad index on a missing file gives "NO_DATA".
  if (!switched) return "NO_FILE";
  const std::string& text = Files().lines.lines[line];
  size_t length = text.size();
  while (length > 0 && static_cast<unsigned char>(text[length - 1]) < 32) --length;
  if (length == 0) return "NO_DATA";
  return RtString(text.data(), static_cast<uint32_t>(length));
}

int32_t PutFileLine(const RtString& fileName, double index, const RtString& text) {
  // A failed switch is ignored: the line goes into the empty store and write-back creates the file
  // at writePath.
  SwitchTo(fileName.c_str());
  const int32_t line = TruncateToInt32(index);
  if (line < 0 || line >= kLineStoreLines) {
    SetLastError(kErrorOutOfMemory);
    return kErrorOutOfMemory;
  }
  ClearLastError();
  Files().lines.lines[line] = std::string(text.c_str()).substr(0, kLineStoreLineMax);
  if (Files().lines.highestLine < line) Files().lines.highestLine = line;
  Files().lines.modified = true;
  return 0;
}

void FlushLineStore() {
  WriteBack();
  Files().lines = LineStore();
}

}  // namespace kvn
