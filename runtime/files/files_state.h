// The files layer's state of one run: the file channels, the INI and line stores, the two file
// locators and the published memory blocks. The run context holds it; this folder reaches it
// through Files().
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "runtime/files/file_channels.h"
#include "runtime/files/file_locator.h"
#include "runtime/files/line_store.h"
#include "runtime/files/memory_block.h"

namespace kvn {

struct IniSection {
  std::string name;
  std::vector<std::pair<std::string, std::string>> pairs;
};

struct IniStore {
  std::string fileName;  // as the file locator resolved it (made absolute); empty when closed
  bool modified = false;
  std::vector<IniSection> sections;
};

struct LineStore {
  std::string fileName;   // as the script names it
  std::string writePath;  // where it is written back: absolute, fixed when it was taken up
  std::string lines[kLineStoreLines];
  int32_t highestLine = -1;  // the last line the file had or a script wrote
  bool modified = false;
};

// A memory block published under a "mem://" name, found again by its length and address.
struct PublishedBlock {
  uint64_t length;
  uint64_t address;
  std::weak_ptr<const std::vector<uint8_t>> block;
};

struct FilesState {
  FileChannel channels[kChannelCount];
  IniStore ini;
  LineStore lines;
  // Made by start-up (CreateFileLocators), gone at the program end.
  std::unique_ptr<FileLocator> generalLocator;
  std::unique_ptr<FileLocator> streamLocator;
  // Only the script thread publishes and resolves blocks.
  std::vector<PublishedBlock> publishedBlocks;
};

// The files state of the run under way (see RunStateSlot); the run context attaches its own.
FilesState& Files();
void UseFilesState(FilesState* run);

}  // namespace kvn
