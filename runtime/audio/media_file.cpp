// Whole-file reads of sound and music files from disk.
#include "runtime/audio/media_file.h"

#include <cstdio>

namespace kvn {
namespace {

constexpr long kMaxMediaFileBytes = 256L << 20;

}  // namespace

bool ReadMediaFile(const char* name, std::vector<uint8_t>* bytes) {
  bytes->clear();
  if (name == nullptr || name[0] == '\0') return false;
  std::FILE* file = std::fopen(name, "rb");
  if (file == nullptr) return false;
  bool ok = std::fseek(file, 0, SEEK_END) == 0;
  const long size = ok ? std::ftell(file) : -1;
  ok = size >= 0 && size <= kMaxMediaFileBytes && std::fseek(file, 0, SEEK_SET) == 0;
  if (ok) {
    bytes->resize(static_cast<size_t>(size));
    ok = std::fread(bytes->data(), 1, bytes->size(), file) == bytes->size();
  }
  std::fclose(file);
  if (!ok) bytes->clear();
  return ok;
}

}  // namespace kvn
