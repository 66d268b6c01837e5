// Fuzzes the packed archive reader with arbitrary bytes as the archive: trailer, directory walk,
// stored entries and LZO1X unpacking through LocateFile, which must stay inside its buffers and
// hand out either nothing or a block no larger than the entry announced.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/files/archive_format.h"
#include "runtime/files/file_locator.h"
#include "runtime/files/memory_block.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  auto archive = std::make_shared<const std::vector<uint8_t>>(data, data + size);
  const kvn::archive::SpanSource source(*archive);
  const int64_t directory = kvn::archive::ReadDirectoryOffset(source);
  std::vector<std::string> names;
  if (directory >= 0) {
    kvn::archive::DirectoryReader reader(source, directory);
    kvn::archive::DirectoryEntry entry;
    for (int i = 0; i < 64 && reader.Next(&entry); ++i) {
      if (entry.name.empty() || entry.name.size() > kvn::archive::kMaxNameLength) __builtin_trap();
      names.push_back(entry.name);
    }
  }
  names.push_back("SmalFont.png");

  kvn::FileLocator locator{true, kvn::PublishMemoryBlock(archive), {}, {}};
  for (const std::string& name : names) {
    std::string result;
    const bool found = kvn::LocateFile(locator, "Media/" + name, &result, true);
    if (!locator.archiveEnabled) break;
    if (!found) {
      if (!result.empty()) __builtin_trap();
      continue;
    }
    const kvn::MemoryBlock block = kvn::LoadLocatedFile(result);
    if (block == nullptr) __builtin_trap();
    // An unpacked block never exceeds what its stream can give.
    if (block->size() > size * 256 + 1024) __builtin_trap();
  }
  kvn::ReleaseLocatedFile(locator);
  return 0;
}
