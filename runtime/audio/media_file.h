// Reading a sound or music file whole into memory by its name. The file locator (archive entries,
// "mem://" references) takes this over; until then names are paths on disk.
#pragma once

#include <cstdint>
#include <vector>

namespace kvn {

// False when the file cannot be found or read, or is larger than any sound the runtime plays.
bool ReadMediaFile(const char* name, std::vector<uint8_t>* bytes);

}  // namespace kvn
