// Fuzzes ReadLine over memory channels: every line fits 1024 bytes and holds no zero byte, every
// call moves the position forward, and the lines cover the block.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "runtime/files/file_channels.h"
#include "runtime/files/memory_block.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  auto block = std::make_shared<const std::vector<uint8_t>>(data, data + size);
  kvn::FileChannel record;
  if (!kvn::OpenLocatedForReading(record, kvn::PublishMemoryBlock(block))) __builtin_trap();
  std::string line;
  size_t lines = 0;
  while (record.position < record.size) {
    const int32_t before = record.position;
    if (!kvn::ReadLineFrom(record, &line)) __builtin_trap();
    if (record.position <= before || record.position > record.size) __builtin_trap();
    if (line.size() > static_cast<size_t>(kvn::kMaxLineBytes) || std::memchr(line.data(), 0, line.size()) != nullptr) {
      __builtin_trap();
    }
    if (static_cast<size_t>(record.position - before) < line.size()) __builtin_trap();
    ++lines;
  }
  if (size > 0 && lines == 0) __builtin_trap();
  if (kvn::ReadLineFrom(record, &line)) __builtin_trap();  // at the end a script's ReadLine would stop
  kvn::CloseRecord(record);
  return 0;
}
