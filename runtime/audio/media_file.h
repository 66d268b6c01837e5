// Reading sound and music files whole into memory through the file locator: sounds through the
// general locator (archive entries come as memory blocks), music through the stream locator
// (archive entries come as temporary files). Before start-up only files on disk are found.
#pragma once

#include <cstdint>
#include <vector>

namespace kvn {

// False when the file cannot be found or read, or is larger than any sound the runtime plays.
bool ReadSoundFile(const char* name, std::vector<uint8_t>* bytes);
bool ReadMusicFile(const char* name, std::vector<uint8_t>* bytes);

}  // namespace kvn
