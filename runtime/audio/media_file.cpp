// Whole-file reads of sound and music files through the locators.
#include "runtime/audio/media_file.h"

#include <string>

#include "runtime/files/file_locator.h"

namespace kvn {
namespace {

// Files above 256 MiB (256 × 2^20 bytes) are refused, the same as files that cannot be read.
constexpr size_t kMaxMediaFileBytes = size_t{256} << 20;

// Both public reads end here; bytes is emptied first, so a false return never leaves data from an
// earlier call behind.
bool ReadLocated(bool found, const std::string& located, std::vector<uint8_t>* bytes) {
  bytes->clear();
  if (!found) return false;
  const MemoryBlock block = LoadLocatedFile(located);
  if (block == nullptr || block->size() > kMaxMediaFileBytes) return false;
  bytes->assign(block->begin(), block->end());
  return true;
}

}  // namespace

bool ReadSoundFile(const char* name, std::vector<uint8_t>* bytes) {
  std::string located;
  // A null or empty name fails without asking the locator.
  const bool found = name != nullptr && name[0] != '\0' && LocateGeneralFile(name, &located);
  return ReadLocated(found, located, bytes);
}

bool ReadMusicFile(const char* name, std::vector<uint8_t>* bytes) {
  std::string located;
  bool found = false;
  if (name != nullptr && name[0] != '\0') {
    // Music goes through the stream locator when one is installed, and through the general locator
    // otherwise.
    found = StreamLocator() != nullptr ? LocateFile(*StreamLocator(), name, &located, false)
                                       : LocateGeneralFile(name, &located);
  }
  return ReadLocated(found, located, bytes);
}

}  // namespace kvn
