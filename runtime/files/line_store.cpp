// The line store's single file: switching files (with write-back), reading through the general
// file locator with ReadLine's rules, and writing every line up to the highest one with CR LF.
#include "runtime/files/line_store.h"

#include <string>

#include "runtime/files/file_channels.h"
#include "runtime/files/file_locator.h"
#include "runtime/files/native_file.h"
#include "runtime/values/error_state.h"
#include "runtime/values/rt_math.h"

namespace kvn {
namespace {

struct LineStore {
  std::string fileName;   // as the script names it
  std::string writePath;  // where it is written back: absolute, fixed when it was taken up
  std::string lines[kLineStoreLines];
  int32_t highestLine = -1;  // the last line the file had or a script wrote
  bool modified = false;
};

LineStore store;

void WriteBack() {
  if (!store.modified) return;
  store.modified = false;
  std::string text;
  for (int32_t i = 0; i <= store.highestLine; ++i) text += store.lines[i] + "\r\n";
  if (IsMemoryReference(store.writePath)) return;
  const FileHandle file = CreateNewFile(store.writePath);
  if (file == kNoFile) return;
  WriteFully(file, text.data(), text.size());
  platform::CloseFile(file);
}

// Makes the named file the current one; false when it had to be read and could not be found.
bool SwitchTo(const std::string& fileName) {
  if (fileName == store.fileName) return true;
  WriteBack();
  for (std::string& line : store.lines) line.clear();
  store.highestLine = -1;
  store.fileName = fileName;
  store.writePath = AbsolutePath(NativePath(fileName));
  std::string located;
  FileChannel record;
  if (!LocateGeneralFile(fileName, &located) || !OpenLocatedForReading(record, located)) {
    SetLastError(kErrorNoSuchFile);
    return false;
  }
  std::string line;
  for (int32_t i = 0; i < kLineStoreLines && record.position < record.size && ReadLineFrom(record, &line); ++i) {
    store.lines[i] = line.substr(0, kLineStoreLineMax);
    store.highestLine = i;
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
  if (!switched) return "NO_FILE";
  const std::string& text = store.lines[line];
  size_t length = text.size();
  while (length > 0 && static_cast<unsigned char>(text[length - 1]) < 32) --length;
  if (length == 0) return "NO_DATA";
  return RtString(text.data(), static_cast<uint32_t>(length));
}

int32_t PutFileLine(const RtString& fileName, double index, const RtString& text) {
  SwitchTo(fileName.c_str());
  const int32_t line = TruncateToInt32(index);
  if (line < 0 || line >= kLineStoreLines) {
    SetLastError(kErrorOutOfMemory);
    return kErrorOutOfMemory;
  }
  ClearLastError();
  store.lines[line] = std::string(text.c_str()).substr(0, kLineStoreLineMax);
  if (store.highestLine < line) store.highestLine = line;
  store.modified = true;
  return 0;
}

void FlushLineStore() {
  WriteBack();
  store = LineStore();
}

}  // namespace kvn
