// The file channels' records and the runtime's own readers over them (settings, line store, copies).
// A channel reads a disk file or a memory block that the file locator unpacked. The script operations
// on channels 0 to 7 are declared in the files front door (files.h).
#pragma once

#include <cstdint>
#include <string>

#include "runtime/files/files.h"
#include "runtime/files/memory_block.h"
#include "runtime/files/native_file.h"
#include "runtime/values/rt_string.h"

namespace kvn {

// One channel record. Open when it has a disk handle or a memory block.
struct FileChannel {
  FileHandle diskHandle = kNoFile;
  MemoryBlock memoryBlock;  // held while the channel reads it
  int32_t size = 0;         // the file's size at opening, the block's size; 0 when writing
  int32_t position = 0;     // next read; reads advance it, writes do not

  bool IsOpen() const { return diskHandle >= 0 || memoryBlock != nullptr; }
};

// Closes every channel (program end).
void CloseAllChannels();

// ---- Readers of the runtime's own (settings, line store, copies) -----------------------------------

// Opens an already located name for reading: a "mem://" reference or a disk file.
bool OpenLocatedForReading(FileChannel& record, const std::string& located);
// ReadLine's rules on any record; false where a script's ReadLine would end the program.
bool ReadLineFrom(FileChannel& record, std::string* line);
void CloseRecord(FileChannel& record);

}  // namespace kvn
