// The bytes behind a located name (a file path or a "mem://" reference of the file locator), and
// the one way the loaders of sprites, fonts and backdrops locate a script's file name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "runtime/files/memory_block.h"

namespace kvn {

struct ImageSource {
  MemoryBlock block;  // kept alive while the decoders read it
  const uint8_t* data = nullptr;
  size_t size = 0;
  bool inMemory = false;  // the name was a memory reference
};

// The general locator, to memory. The located name must be opened before the next look-up, which
// releases the memory behind a reference.
bool LocateImage(const std::string& name, std::string* located);
// False when the name resolves to nothing readable.
bool OpenImageSource(const char* name, ImageSource* source);

}  // namespace kvn
