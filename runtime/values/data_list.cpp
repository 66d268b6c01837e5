// The script's data lists: the current list and its read position, and the reads that take one
// item each, ending the program with "out of data" past the last item.
#include "runtime/values/error_state.h"
#include "runtime/values/rt_math.h"
#include "runtime/values/values_state.h"

namespace kvn {
namespace {

// The next item, or null after recording "out of data" and ending the program.
const DataItem* NextItem() {
  DataListState& data = Values().data;
  if (data.list == nullptr || data.position >= data.length) {
    EndProgramOnError(kErrorOutOfData);
    return nullptr;
  }
  return &data.list[data.position++];
}

}  // namespace

void RestoreData(const DataItem* items, int32_t count) {
  DataListState& data = Values().data;
  data.list = items;
  data.length = items != nullptr && count > 0 ? count : 0;
  data.position = 0;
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
