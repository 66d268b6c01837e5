// The script's data lists: the current list and its read position, and the reads that take one
// item each, ending the program with "out of data" past the last item.
#include "runtime/values/error_state.h"
#include "runtime/values/rt_math.h"

namespace kvn {
namespace {

const DataItem* currentList = nullptr;
int32_t listLength = 0;
int32_t readPosition = 0;

// The next item, or null after recording "out of data" and ending the program.
const DataItem* NextItem() {
  if (currentList == nullptr || readPosition >= listLength) {
    SetLastError(kErrorOutOfData);
    EndProgram();
    return nullptr;
  }
  return &currentList[readPosition++];
}

}  // namespace

void RestoreData(const DataItem* items, int32_t count) {
  currentList = items;
  listLength = items != nullptr && count > 0 ? count : 0;
  readPosition = 0;
}

double ReadNumber() {
  const DataItem* item = NextItem();
  if (item == nullptr) return 0;
  return item->text != nullptr ? ToNumber(item->text) : item->number;
}

int32_t ReadInteger() {
  const DataItem* item = NextItem();
  if (item == nullptr) return 0;
  return item->text != nullptr ? ToInteger(item->text) : TruncateToInt32(item->number);
}

RtString ReadString() {
  const DataItem* item = NextItem();
  if (item == nullptr) return RtString();
  return item->text != nullptr ? RtString(item->text) : RtString(item->number);
}

}  // namespace kvn
