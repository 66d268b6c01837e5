// The registry of published memory blocks and the "mem://" name form, and the way to the files
// state of the run under way.
#include "runtime/files/memory_block.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "runtime/base/run_state_slot.h"
#include "runtime/files/files_state.h"

namespace kvn {
namespace {

// The one place where files keeps state outside the run context: the way to the run's FilesState.
RunStateSlot<FilesState> slot;

std::vector<PublishedBlock>& Registry() { return Files().publishedBlocks; }

// An empty vector may have no data address; its own address stands in, unique while it lives.
uint64_t AddressOf(const MemoryBlock& block) {
  const void* address = block->empty() ? static_cast<const void*>(block.get()) : block->data();
  return reinterpret_cast<uintptr_t>(address);
}

// Blanks, then at least one hex digit, to the end of the field.
bool ParseHexField(std::string_view field, uint64_t* value) {
  size_t i = 0;
  while (i < field.size() && field[i] == ' ') ++i;
  if (i == field.size() || field.size() - i > 16) return false;
  uint64_t result = 0;
  for (; i < field.size(); ++i) {
    const char c = field[i];
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return false;
    }
    result = result << 4 | static_cast<uint64_t>(digit);
  }
  *value = result;
  return true;
}

constexpr size_t kLengthStart = 6;
constexpr size_t kAddressStart = 15;

}  // namespace

FilesState& Files() { return slot.Get(); }

void UseFilesState(FilesState* run) { slot.Use(run); }

bool IsMemoryReference(std::string_view name) { return name.substr(0, kMemoryPrefix.size()) == kMemoryPrefix; }

std::string PublishMemoryBlock(const MemoryBlock& block) {
  std::vector<PublishedBlock>& registry = Registry();
  std::erase_if(registry, [](const PublishedBlock& entry) { return entry.block.expired(); });
  const uint64_t length = block->size();
  const uint64_t address = AddressOf(block);
  registry.push_back({length, address, block});
  char name[64];
  std::snprintf(name, sizeof name, "mem://%8" PRIx64 ".%16" PRIx64, length, address);
  return name;
}

void WithdrawMemoryBlock(const MemoryBlock& block) {
  std::erase_if(Registry(),
                [&](const PublishedBlock& entry) { return entry.block.expired() || entry.block.lock() == block; });
}

MemoryBlock FindMemoryBlock(std::string_view name) {
  if (!IsMemoryReference(name) || name.size() <= kAddressStart || name[kAddressStart - 1] != '.') return nullptr;
  uint64_t length = 0;
  uint64_t address = 0;
  if (!ParseHexField(name.substr(kLengthStart, kAddressStart - 1 - kLengthStart), &length) ||
      !ParseHexField(name.substr(kAddressStart), &address)) {
    return nullptr;
  }
  for (const PublishedBlock& entry : Registry()) {
    if (entry.length != length || entry.address != address) continue;
    if (MemoryBlock block = entry.block.lock()) return block;
  }
  return nullptr;
}

}  // namespace kvn
