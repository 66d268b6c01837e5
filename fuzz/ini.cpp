// Fuzzes the settings parser with arbitrary file content read from a memory block: look-ups and
// changes afterwards must work, and a file that came from memory is never written back.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/files/ini_store.h"
#include "runtime/files/memory_block.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  auto file = std::make_shared<const std::vector<uint8_t>>(data, data + size);
  kvn::OpenSettingsFile(kvn::PublishMemoryBlock(file).c_str());
  // A section and key taken from the input's first line, so that found entries get changed too.
  std::string first(data, data + std::min<size_t>(size, 40));
  first = first.substr(0, first.find_first_of("\n\0", 0, 2));
  for (const char* section : {"", "a", "s"}) {
    const kvn::RtString value = kvn::GetSetting(section, first.c_str(), "default");
    if (value.length == 0) __builtin_trap();  // empty values are never stored
    kvn::PutSetting(section, first.c_str(), "");
    kvn::PutSetting(section, "k", "v");
    if (kvn::GetSetting(section, "K", "") != "v") __builtin_trap();
  }
  kvn::PutSetting("a", "", "");
  kvn::OpenSettingsFile("");
  return 0;
}
