// Whole-file writes of the media generator.
#include "tools/media/output_file.h"

#include <cstdio>
#include <filesystem>
#include <stdexcept>

namespace mediagen {

// Makes any missing parent folders, then writes every byte in binary mode. The fclose result is
// checked as well as the write count, because buffered data may first reach the file only at
// close; either failure throws.
void WriteFileBytes(const std::vector<unsigned char>& bytes, const std::string& path) {
  const std::filesystem::path target(path);
  if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path());
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) throw std::runtime_error("cannot write " + path);
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if (std::fclose(file) != 0 || !written) throw std::runtime_error("cannot write " + path);
}

}  // namespace mediagen
